// What the pane's sources share: the geometry of its parts, and placing its
// content child and its bars.
#pragma once

#include "toolkit/object/object.h"

struct MLPane;

// The border thickness: the shadow width, doubled for a double border.
int ml_pane_border(const MLPane* pane);
// What a shown bar takes off the viewport: bar width, shadow and 1.
int ml_pane_bar_gap(const MLPane* pane);
// The viewport's size, never negative.
void ml_pane_viewport(const MLPane* pane, int* width, int* height);

// Puts the content child where the placement rule says. With a proposed
// geometry the proposal is rewritten (and *mask gains every bit) for the
// caller to apply; otherwise the child is configured, unless nothing
// changed and force is false.
void ml_pane_place_child(MLPane* pane, bool force, MLGeometryChanges* proposed, unsigned int* mask);
// Places, sizes and sets the shown bars (making them on first use) from the
// content child's geometry, or from a proposed one.
void ml_pane_update_bars(MLPane* pane, const MLGeometryChanges* geometry);
