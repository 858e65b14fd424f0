// X error printing, the toolkit's two error handlers and the shape
// extension query.
#pragma once

#include <X11/Xlib.h>
#include <cstdio>

struct MLConnection;

int MLPrintDefaultErrorMessage(Display* display, XErrorEvent* error, FILE* stream);
int MLIgnoreErrorHandler(Display* display, XErrorEvent* error);
int MLSimpleErrorHandler(Display* display, XErrorEvent* error);
int MLQueryShapeExtension(MLConnection* conn, int* event_base, int* error_base);
