#pragma once

#include <QGroupBox>

namespace platform {

// A group box drawn flat: one plain line around its area, broken by its caption, instead of the style's
// raised or sunken frame. Children are placed by their own coordinates from its top-left corner.
class FlatGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit FlatGroupBox(const QString &title, QWidget *parent = nullptr);
    explicit FlatGroupBox(QWidget *parent = nullptr) : FlatGroupBox(QString(), parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace platform
