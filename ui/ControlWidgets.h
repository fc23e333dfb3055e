// The Qt widgets behind the controls that need more than Qt offers as it is: a progress bar that
// remembers its range across a marquee, the list view, the trackbar and the tool bar.
#pragma once

#include <QActionGroup>
#include <QProgressBar>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeWidget>
#include <vector>

#include "ui/Messages.h"

namespace ui::backend {

class cProgressWidget : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    bool m_marquee = false;
    int m_minimum = 0, m_maximum = 100, m_position = 0;
};

// Rows carry their item data, image and state image in these roles of column 0.
inline constexpr int kRoleData = Qt::UserRole;
inline constexpr int kRoleImage = Qt::UserRole + 1;
inline constexpr int kRoleState = Qt::UserRole + 2;

class cListWidget : public QTreeWidget {
public:
    cListWidget(Window dialog, int id, uint32_t style, QWidget* parent);
    Window m_dialog;
    int m_id;
    bool m_checkBoxes = false;
    bool m_tiles = false;
    bool m_filling = false;  // changes made by the program send no LVN_ITEMCHANGED
    QSize m_imageSize{16, 16};
    std::vector<QPixmap> m_images;

    void Notify(int code, int row, QPoint point, int key = 0);
    void UpdateTileMode();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Draws a tile: the row's picture, then its text and two subitems as lines beside it.
class cTileDelegate : public QStyledItemDelegate {
public:
    explicit cTileDelegate(cListWidget* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    cListWidget* m_list;
};

class cSliderWidget : public QSlider {
public:
    cSliderWidget(Window dialog, int id, QWidget* parent);
    Window m_dialog;
    int m_id;
    void NotifyRelease();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

class cToolBarWidget : public QToolBar {
public:
    cToolBarWidget(Window dialog, QWidget* parent);
    Window m_dialog;
    QActionGroup* m_group;
    QAction* Find(unsigned command) const;
};

}  // namespace ui::backend
