// Where a control sits when its dialog is resized: which parent edges it
// follows, the margins it keeps from them, and optional fractions of the
// parent's client extent. apply() moves the control; place() is the
// arithmetic of one axis (ratios in single precision, truncated to pixels).
// One per themed control, owned by it; UI thread only.
#pragma once

class wxWindow;

struct axis_span {
    int lo = 0;  // left or top
    int hi = 0;  // right or bottom (exclusive)
    bool operator==(const axis_span&) const = default;
};

// The twelve values of one anchor as an aggregate, so that a call site names
// each value it sets and leaves the rest zero:
//   control.set_anchor({.left = true, .bottom = true, .margin_left = 10, .margin_bottom = 155});
struct anchor_spec {
    bool left = false, top = false, right = false, bottom = false;  // edges the control keeps its margin to
    int margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
    float ratio_left = 0, ratio_top = 0, ratio_right = 0, ratio_bottom = 0;
};

class layout_anchor {
public:
    explicit layout_anchor(wxWindow* control = nullptr) : control(control) {}

    void set(bool left, bool top, bool right, bool bottom, int margin_left, int margin_top, int margin_right,
             int margin_bottom, float ratio_left, float ratio_top, float ratio_right, float ratio_bottom);
    // Moves the control inside its parent's client area and repaints it.
    // Nothing happens without a control window or a parent.
    void apply() const;

    // One axis: `size` is the control's extent, `extent` the parent's client
    // extent on that axis.
    static axis_span place(bool anchor_lo, bool anchor_hi, int margin_lo, int margin_hi, float ratio_lo, float ratio_hi,
                           int size, int extent);

    wxWindow* control = nullptr;
    bool anchor_left = false, anchor_top = false, anchor_right = false, anchor_bottom = false;
    int margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
    float ratio_left = 0, ratio_top = 0, ratio_right = 0, ratio_bottom = 0;
};
