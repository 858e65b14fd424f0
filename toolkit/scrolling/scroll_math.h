// The scroll bar's arithmetic: its derived lengths, where the thumb sits for
// a value, and which value a pointer position on the track means. Every
// function works in int on the bar's 16-bit fields and guards its divisions.
#pragma once

struct MLScrollBar;

// Recomputes arrow length, track, range and thumb length from the bar's
// size, orientation, label width, limits and shown size; a bar with both
// limits 0 gets the track as its maximum and 1 as its shown size. The value
// is kept inside [0, max(0, range - shown)].
void ml_scroll_derive(MLScrollBar* bar);

// True when the thumb moves along the track at all: a non-empty range, a
// shown size below it and a minimum thumb shorter than the track. Every
// conversion between pixels and values divides only under this guard.
bool ml_scroll_thumb_moves(const MLScrollBar* bar);

// The drawn thumb length: the larger of the thumb and the minimum thumb
// while the thumb moves, the whole track otherwise.
int ml_scroll_drawn_thumb(const MLScrollBar* bar);

// The thumb's pixel position on the track for the bar's value.
int ml_scroll_thumb_position(const MLScrollBar* bar);

// The highest value: range - shown, never below 0.
int ml_scroll_max_value(const MLScrollBar* bar);
int ml_scroll_clamp_value(const MLScrollBar* bar, long value);

// The value whose thumb starts at pixel q of the track, clamped.
int ml_scroll_value_at(const MLScrollBar* bar, int q);
// The value that centres the thumb on pixel p of the track (button 2).
int ml_scroll_centred_value(const MLScrollBar* bar, int p);
