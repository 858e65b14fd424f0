/*
 * Defines the toolkit's exported constant strings: resource instance names (mlsi_), resource
 * classes and button labels (mlsc_), value strings, font names, app-defaults folder prefixes and
 * colour specifications. Each is a NUL-terminated char array with external linkage, declared in
 * toolkit_strings.h. Programs built on the toolkit therefore share one definition of each text.
 * Instance names start lower case and classes upper case, so a pair such as mlsi_background and
 * mlsc_Background can serve as the name and class of one resource.
 */
#include "toolkit/resources/toolkit_strings.h"

const char mlsi_activeColor[] = "activeColor";
const char mlsi_background[] = "background";
const char mlsi_doubleClickTime[] = "doubleClickTime";
const char mlsi_exit[] = "exit";
const char mlsi_font[] = "font";
const char mlsi_foreground[] = "foreground";
const char mlsi_highlightWidth[] = "highlightWidth";
const char mlsi_highlightColor[] = "highlightColor";
const char mlsi_labelFont[] = "labelFont";
const char mlsi_menuBackingStore[] = "menuBackingStore";
const char mlsi_menuDelay[] = "menuDelay";
const char mlsi_menuFont[] = "menuFont";
const char mlsi_off[] = "off";
const char mlsi_on[] = "on";
const char mlsi_scrollbarWidth[] = "scrollbarWidth";
const char mlsi_shadowWidth[] = "shadowWidth";
const char mlsi_stringSelections[] = "stringSelections";
const char mlsi_textFont[] = "textFont";
const char mlsi_geometry[] = "geometry";
// Numbers kept as text, in the form a converter's text argument takes.
const char mlsi_zero[] = "0";
const char mlsi_minusOne[] = "-1";

// X logical font descriptions with wildcard fields. The small and large names differ only in the
// point-size field, 100 against 120, in tenths of a point, so 10 and 12 points.
const char mlsi_smallLabelFont[] = "-adobe-helvetica-bold-r-normal--*-100-*-*-p-*-iso8859-1";
const char mlsi_largeLabelFont[] = "-adobe-helvetica-bold-r-normal--*-120-*-*-p-*-iso8859-1";
// Short font names, resolved by the X server rather than by pattern matching.
const char mlsi_smallTextFont[] = "8x13";
const char mlsi_largeTextFont[] = "9x15bold";

// The folder is a build setting (QOR_APPDEFAULTS_DIR) so that a build can place it elsewhere.
const char mlsi_qorUnixAppDefaultsDir[] = QOR_APPDEFAULTS_DIR;
// A prefix ending in a colon, unlike the Unix folder setting above.
const char mlsi_qorVMSAppDefaultsDir[] = "qor_appdefaults:";

const char mlsc_Abort[] = "Abort";
const char mlsc_ActiveColor[] = "ActiveColor";
const char mlsc_Apply[] = "Apply";
const char mlsc_Background[] = "Background";
const char mlsc_BackingStore[] = "BackingStore";
const char mlsc_Cancel[] = "Cancel";
const char mlsc_DoubleClickTime[] = "DoubleClickTime";
const char mlsc_Exit[] = "Exit";
const char mlsc_Font[] = "Font";
const char mlsc_Foreground[] = "Foreground";
const char mlsc_HighlightColor[] = "HighlightColor";
const char mlsc_MenuDelay[] = "MenuDelay";
const char mlsc_MenuFont[] = "MenuFont";
const char mlsc_New[] = "New";
const char mlsc_No[] = "No";
const char mlsc_OK[] = "OK";
const char mlsc_Restart[] = "Restart";
const char mlsc_ScrollbarWidth[] = "ScrollbarWidth";
const char mlsc_Selection[] = "Selection";
const char mlsc_Services[] = "Services";
const char mlsc_ShadowWidth[] = "ShadowWidth";
const char mlsc_StringSelections[] = "StringSelections";
const char mlsc_TextFont[] = "TextFont";
const char mlsc_Update[] = "Update";
const char mlsc_Yes[] = "Yes";
const char mlsc_Geometry[] = "Geometry";

// Colours as text in the #rrggbb hexadecimal form that X colour parsing accepts.
const char mlsc_QORGray[] = "#cccccc";
const char mlsc_QORGreen[] = "#00b8a8";
const char mlsc_QORDarkGray[] = "#929292";
const char mlsc_QORBlue[] = "#83c5e0";
