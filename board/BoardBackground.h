#pragma once

#include <QFrame>

// The board page's background panel ("Panel1"), in the board's blue: its
// clicks acknowledge the alert and its size drives the column break and the
// display profile.
class BoardBackground : public QFrame {
    Q_OBJECT
public:
    static inline const QColor kColour = QColor(0x02, 0x65, 0x8A);

    explicit BoardBackground(QWidget* parent);

signals:
    void clicked();
    void resized();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
