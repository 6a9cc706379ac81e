// Binding of pop-up menus: a QMenu built from the items each time the menu opens.
#include "platform/vcl/qt/QtCommon.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>

#include <map>

namespace vclqt {

static void Build(QMenu *menu, TMenuItem *parent, TImageList *images, std::map<QAction *, TMenuItem *> &map)
{
    for (int i = 0; i < parent->GetCount(); ++i) {
        TMenuItem *item = parent->GetItems(i);
        if (!item->GetVisible())
            continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        QString text = Q(item->GetCaption());
        if (item->GetCount() > 0) {
            QMenu *sub = menu->addMenu(text);
            sub->setEnabled(item->GetEnabled());
            Build(sub, item, images, map);
            continue;
        }
        QAction *a = menu->addAction(text);
        a->setEnabled(item->GetEnabled());
        if (item->GetChecked() || item->GetAutoCheck() || item->GetRadioItem()) {
            a->setCheckable(true);
            a->setChecked(item->GetChecked());
        }
        if (item->GetDefault()) {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
        }
        if (images && item->GetImageIndex() >= 0)
            if (const TPixelBuffer *p = images->Image(item->GetImageIndex()))
                a->setIcon(QIcon(QPixmap::fromImage(ToQImage(*p))));
        map[a] = item;
    }
}

namespace {
// The menus shown now, by their class-layer menu (main thread). Never freed:
// a menu may go with its window after the statics.
std::map<TPopupMenu *, QPointer<QMenu>> &Open()
{
    static auto *open = new std::map<TPopupMenu *, QPointer<QMenu>>;
    return *open;
}
} // namespace

TMenuItem *ExecPopupMenu(TPopupMenu *menu, int x, int y)
{
    // None opens once the application ends, nor is a choice taken then.
    if (Application->GetTerminated())
        return nullptr;
    QMenu qmenu;
    std::map<QAction *, TMenuItem *> map;
    Build(&qmenu, menu->GetItems(), menu->GetImages(), map);
    // The items' addresses are only compared once it closes: the menu may
    // be rebuilt while it is open.
    const QPointer<QMenu> before = Open()[menu];
    Open()[menu] = &qmenu;
    QAction *chosen = qmenu.exec(QPoint(x, y));
    if (before)
        Open()[menu] = before;
    else
        Open().erase(menu);
    if (Application->GetTerminated())
        return nullptr;
    auto it = map.find(chosen);
    return it == map.end() ? nullptr : it->second;
}

void ClosePopupMenu(TPopupMenu *menu)
{
    const auto it = Open().find(menu);
    if (it != Open().end() && it->second)
        it->second->close();
}

} // namespace vclqt
