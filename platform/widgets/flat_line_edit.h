#pragma once

#include <QLineEdit>

namespace platform {

// A single-line edit drawn flat: one plain line around the field instead of the style's sunken frame.
class FlatLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit FlatLineEdit(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace platform
