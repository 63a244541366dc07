/*
 * Positions a control on each axis from its anchor flags, margins and ratios. set only stores the
 * twelve values; nothing moves until apply is called. apply reads the control's current size and
 * the parent's client size, runs place once per axis, and moves the control to the result.
 */
#include "ui/toolkit/layout_anchor.h"

#include <wx/window.h>

#include "platform/wx/window_ops.h"

void layout_anchor::set(bool left, bool top, bool right, bool bottom, int ml, int mt, int mr, int mb, float rl,
                        float rt, float rr, float rb) {
    anchor_left = left;
    anchor_top = top;
    anchor_right = right;
    anchor_bottom = bottom;
    margin_left = ml;
    margin_top = mt;
    margin_right = mr;
    margin_bottom = mb;
    ratio_left = rl;
    ratio_top = rt;
    ratio_right = rr;
    ratio_bottom = rb;
}

axis_span layout_anchor::place(bool anchor_lo, bool anchor_hi, int margin_lo, int margin_hi, float ratio_lo,
                               float ratio_hi, int size, int extent) {
    // Every value that involves a ratio is computed in float and truncated
    // toward zero when it becomes a pixel position again.
    const float e = static_cast<float>(extent);
    // With neither edge anchored, or the low edge anchored without a ratio, the control sits at
    // margin_lo with its own size.
    int lo = margin_lo;
    int hi = lo + size;
    if (anchor_lo && anchor_hi) {
        // Both edges anchored, so the control stretches. For example, extent 400, margins 10 and
        // 20 and no ratios give lo 10 and hi 380; with ratio_lo 0.5, lo becomes 210.
        hi = ratio_hi == 0 ? extent - margin_hi : static_cast<int>(e - e * ratio_hi - static_cast<float>(margin_hi));
        lo = ratio_lo != 0 ? static_cast<int>(e * ratio_lo + static_cast<float>(margin_lo)) : margin_lo;
    } else if (anchor_lo) {
        if (ratio_lo != 0) {
            lo = static_cast<int>(e * ratio_lo + static_cast<float>(margin_lo));
            hi = static_cast<int>(static_cast<float>(size) + e * ratio_lo + static_cast<float>(margin_lo));
        }
    } else if (anchor_hi) {
        // High edge only, with no ratio: the control keeps its size and stays margin_hi from the
        // far edge. Extent 400, size 50 and margin 20 give 330 to 380.
        if (ratio_hi == 0) {
            hi = extent - margin_hi;
            lo = hi - size;
        } else {
            // The far edge is first pulled in by the ratio. For example, extent 400 with ratio
            // 0.25 gives g 300, so size 50 and margin 20 give 230 to 280.
            const int g = static_cast<int>(e - e * ratio_hi);
            hi = g - margin_hi;
            lo = g - size - margin_hi;
        }
    }
    return {lo, hi};
}

void layout_anchor::apply() const {
    if (!control || !control->GetHandle() || !control->GetParent()) return;
    const wxSize own = control->GetSize();
    const wxSize parent = control->GetParent()->GetClientSize();
    const axis_span x =
        place(anchor_left, anchor_right, margin_left, margin_right, ratio_left, ratio_right, own.x, parent.x);
    const axis_span y =
        place(anchor_top, anchor_bottom, margin_top, margin_bottom, ratio_top, ratio_bottom, own.y, parent.y);
    platform::wx::move_window(control, {x.lo, y.lo, x.hi, y.hi}, true);
}
