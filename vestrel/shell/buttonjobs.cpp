#include "shell/buttonjobs.h"

#include "base/texts.h"

#include <QLineEdit>
#include <QToolButton>

namespace vestrel {

void nameButtonJobs(QWidget* window, const ButtonJob* jobs, int count)
{
    for (int i = 0; i < count; ++i)
        if (QToolButton* b = jobs[i].button)
            b->setToolTip(text(jobs[i].text));
    // Only icon buttons, and only names given here: other names are their page's.
    const char* given = "vestrelJobName";
    for (QToolButton* b : window->findChildren<QToolButton*>()) {
        if (b->icon().isNull() || qobject_cast<QLineEdit*>(b->parent()))
            continue; // a line edit's own clear button is Qt's
        if (!b->accessibleName().isEmpty() && b->accessibleName() != b->property(given).toString())
            continue;
        const QString caption = b->text(), tip = b->toolTip();
        QString job = caption.isEmpty() || caption == tip ? tip
                      : tip.isEmpty()                     ? caption
                                                          : QStringLiteral("%1: %2").arg(caption, tip);
        job.remove(QLatin1Char('&')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        b->setAccessibleName(job);
        b->setProperty(given, job);
    }
}

} // namespace vestrel
