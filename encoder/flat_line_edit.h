#pragma once

#include <QLineEdit>

// A single-line edit drawn flat: one plain line around the field instead of the style's sunken frame.
class FlatLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit FlatLineEdit(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
