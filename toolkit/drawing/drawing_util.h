// Colour derivation and atom-list parsing shared by the toolkit's look.
#pragma once

#include <X11/Xlib.h>

struct MLConnection;

// Derives the select, bottom-shadow and top-shadow colours of base (each
// output may be null) and allocates them in colormap; an output is written
// only when its allocation succeeds. lighter gives a softer top shadow.
void MLBlurColors(MLConnection* conn, Colormap colormap, const XColor* base, unsigned long* select, int lighter,
                  unsigned long* bottom, unsigned long* top);

// The colours MLBlurColors asks for, before allocation (outputs may be
// null); components are clamped to 0..65535.
void ml_blur_targets(const XColor* base, XColor* select, int lighter, XColor* bottom, XColor* top);

// Interns the names in text (separated by blanks, tabs, commas and bars)
// and stores the non-zero atoms, at most capacity; returns how many.
int MLParseAtoms(MLConnection* conn, const char* text, Atom* atoms, int capacity, int only_if_exists);
