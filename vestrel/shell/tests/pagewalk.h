// Walks what the window shows: every widget shown under a root, going through every page
// of each stack it holds (the window's pages, the parameter pages, the visit's steps), as
// a user turning them would see them. `visit` gets each widget shown and the path of
// pages it is on ("parameters/2").
#pragma once

#include <QCoreApplication>
#include <QStackedLayout>
#include <QWidget>

#include <functional>

namespace vestrel::testing {

using PageVisit = std::function<void(QWidget* widget, const QString& page)>;

inline void walkPages(QWidget* root, const QString& page, const PageVisit& visit)
{
    QCoreApplication::processEvents();
    if (auto* stack = qobject_cast<QStackedLayout*>(root->layout())) {
        const int was = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            stack->setCurrentIndex(i);
            QWidget* shown = stack->widget(i);
            const QString name = shown->objectName().isEmpty() ? QString::number(i + 1) : shown->objectName();
            walkPages(shown, page.isEmpty() ? name : page + QLatin1Char('/') + name, visit);
        }
        stack->setCurrentIndex(was);
        QCoreApplication::processEvents();
        return;
    }
    for (QWidget* w : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || w->isWindow() || w->width() <= 0)
            continue;
        visit(w, page);
        walkPages(w, page, visit);
    }
}

} // namespace vestrel::testing
