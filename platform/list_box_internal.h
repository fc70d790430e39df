// Platform-private: what the two kinds of "LISTBOX" share. A list box holds its rows
// (list_box.cpp), or with LBS_NODATA only counts them and asks its parent for each row it
// shows (virtual_list_box.cpp).
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

#include "platform/controls_internal.h"

namespace vell::platform {

// Tab characters expand to tab stops: every 32 dialog units by default, or as set.
class TabStopDelegate : public QStyledItemDelegate {
public:
    explicit TabStopDelegate(QObject* parent);
    std::vector<int> stops;  // pixels
    int defaultStop = 32;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        painter->save();
        painter->setPen(opt.state & QStyle::State_Selected ? opt.palette.highlightedText().color()
                                                           : opt.palette.text().color());
        const QRect r = opt.rect.adjusted(2, 0, -2, 0);
        int x = r.left();
        const QStringList parts = text.split('\t');
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) x = r.left() + NextStop(x - r.left());
            painter->drawText(QRect(x, r.top(), r.right() - x, r.height()),
                              Qt::AlignVCenter | Qt::AlignLeft, parts[i]);
            x += opt.fontMetrics.horizontalAdvance(parts[i]);
        }
        painter->restore();
    }

private:
    int NextStop(int x) const {
        for (int s : stops)
            if (s > x) return s;
        const int step = stops.empty() ? defaultStop : std::max(1, defaultStop);
        const int base = stops.empty() ? 0 : stops.back();
        return base + ((x - base) / step + 1) * step;
    }
};

// Selection mode and scroll bars by the list box's style.
void SetListStyle(QAbstractItemView* view, DWORD style);
// LB_SETTABSTOPS on the view's TabStopDelegate.
LRESULT SetTabStops(QAbstractItemView* view, WPARAM count, LPARAM stops);

QWidget* MakeVirtualList(HWND h, QWidget* parent);
LRESULT VirtualListProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vell::platform
