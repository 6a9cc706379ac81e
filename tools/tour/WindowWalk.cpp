#include "tools/tour/WindowWalk.h"

#include "ui/BaseForm.h"
#include "ui/BaseFrame.h"

namespace qntour {

std::vector<TCustomForm *> CreatedForms()
{
    std::vector<TCustomForm *> forms;
    for (int i = 0; i < Application->ComponentCount; ++i)
        if (auto *form = dynamic_cast<TCustomForm *>(Application->Components[i]))
            forms.push_back(form);
    return forms;
}

void ForEachControl(TWinControl *root, const std::function<void(TControl *)> &visit)
{
    for (int i = 0; i < root->ControlCount; ++i) {
        TControl *control = root->Controls[i];
        visit(control);
        if (auto *inner = dynamic_cast<TWinControl *>(control))
            ForEachControl(inner, visit);
    }
}

std::vector<TFrame *> PagesOf(TWinControl *root)
{
    std::vector<TFrame *> pages;
    ForEachControl(root, [&](TControl *control) {
        if (auto *page = dynamic_cast<TFrame *>(control))
            pages.push_back(page);
    });
    return pages;
}

void BringPageToFront(TFrame *page)
{
    std::vector<TFrame *> chain;
    for (TControl *c = page; c && !dynamic_cast<TCustomForm *>(c); c = c->Parent)
        if (auto *frame = dynamic_cast<TFrame *>(c))
            chain.push_back(frame);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // A window's own page of its own: stacked as the window stacks it,
        // under whatever the window keeps above its pages.
        auto *window = dynamic_cast<TFormBase *>((*it)->GetParent());
        auto *windowPage = dynamic_cast<TFrameBase *>(*it);
        if (window && windowPage)
            window->RaisePage(windowPage);
        else
            (*it)->BringToFront();
    }
}

std::string PathOf(const TControl *control)
{
    std::string path;
    for (const TControl *c = control; c; c = c->GetParent()) {
        const std::string name = c->GetName();
        if (!name.empty() || c == control)
            path = (name.empty() ? std::string("?") : name) + (path.empty() ? "" : "." + path);
    }
    return path;
}

} // namespace qntour
