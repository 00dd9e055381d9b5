// Another recording laid over this one, for before and after: the shift that aligns
// them (at their starts, at their first ignitions, or at a chosen event and the first
// like it in the other), and the places of the other's lines on this one's time axis.
#pragma once

#include <memory>
#include <optional>

#include "graphs/findings.h"
#include "graphs/series.h"

namespace vestrel::graphs {

enum class AlignAt {
    Starts,
    FirstIgnitions,
    ChosenEvent,
};

struct Alignment {
    qint64 shift = 0; // seconds added to the other's times
    bool asAsked = true; // false: the asked alignment was not possible, the starts were used
};

// mainStart and otherStart: the times of each recording's first line. chosen: the
// event of this recording to align at (ChosenEvent).
Alignment alignRecordings(AlignAt at, qint64 mainStart, qint64 otherStart, const Findings& main,
    const Findings& other, const Event* chosen);

// x on this recording's axis of a moment: within a stretch by its time; before the
// first stretch and after a stretch (in a gap or beyond the end) carried on at that
// stretch's interval, but never past the start of the next stretch.
double axisX(const Timeline::Layout& main, qint64 seconds);

// The other recording's lines (its time line and placement) on this one's axis,
// shifted by `shift` seconds: never decreasing, broken where the other's stretches
// break and where its lines pass from one of this recording's stretches to another.
std::shared_ptr<const Timeline::Layout> overlayPlacement(const Timeline::Layout& main, const Timeline& other,
    const Timeline::Layout& otherLayout, qint64 shift);

} // namespace vestrel::graphs
