// Every icon button says what it does: a tool tip naming its job, and the same name for
// assistive technology. Buttons whose job the page already names (a tool tip or a
// caption of their own) keep it; the others get theirs from here.
#pragma once

class QWidget;
class QToolButton;

namespace vestrel {

struct ButtonJob {
    QToolButton* button;
    int text; // index in the text table
};

// Gives each listed button its job as tool tip (where it has none), then every tool
// button under `window` its tool tip or caption as accessible name. Run after each
// change of language.
void nameButtonJobs(QWidget* window, const ButtonJob* jobs, int count);

} // namespace vestrel
