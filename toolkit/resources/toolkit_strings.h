// Resource names, classes, labels, font names and colours the toolkit
// exports for programs built on it.
#pragma once

// Resource instance names and small values.
extern const char mlsi_activeColor[];
// Declared without a bound, so sizeof cannot size these outside toolkit_strings.cc; use strlen.
extern const char mlsi_background[];
extern const char mlsi_doubleClickTime[];
extern const char mlsi_exit[];
extern const char mlsi_font[];
extern const char mlsi_foreground[];
extern const char mlsi_highlightWidth[];
extern const char mlsi_highlightColor[];
extern const char mlsi_labelFont[];
extern const char mlsi_menuBackingStore[];
extern const char mlsi_menuDelay[];
extern const char mlsi_menuFont[];
extern const char mlsi_off[];
extern const char mlsi_on[];
extern const char mlsi_scrollbarWidth[];
extern const char mlsi_shadowWidth[];
extern const char mlsi_stringSelections[];
extern const char mlsi_textFont[];
extern const char mlsi_geometry[];
// "0" and "-1" as text rather than numbers.
extern const char mlsi_zero[];
extern const char mlsi_minusOne[];

// Font names.
extern const char mlsi_smallLabelFont[];
// The label font at 12 points; mlsi_smallLabelFont is the same face at 10.
extern const char mlsi_largeLabelFont[];
extern const char mlsi_smallTextFont[];
// A bold fixed font, larger than mlsi_smallTextFont.
extern const char mlsi_largeTextFont[];

// Directory prefixes of application defaults files.
extern const char mlsi_qorUnixAppDefaultsDir[];
// A prefix ending in a colon, placed directly before a file name.
extern const char mlsi_qorVMSAppDefaultsDir[];

// Resource classes and button labels.
extern const char mlsc_Abort[];
// Upper-case class names, several of which pair with an mlsi_ instance name of the same word.
extern const char mlsc_ActiveColor[];
extern const char mlsc_Apply[];
extern const char mlsc_Background[];
extern const char mlsc_BackingStore[];
extern const char mlsc_Cancel[];
extern const char mlsc_DoubleClickTime[];
extern const char mlsc_Exit[];
extern const char mlsc_Font[];
extern const char mlsc_Foreground[];
extern const char mlsc_HighlightColor[];
extern const char mlsc_MenuDelay[];
extern const char mlsc_MenuFont[];
extern const char mlsc_New[];
extern const char mlsc_No[];
extern const char mlsc_OK[];
extern const char mlsc_Restart[];
extern const char mlsc_ScrollbarWidth[];
extern const char mlsc_Selection[];
extern const char mlsc_Services[];
extern const char mlsc_ShadowWidth[];
extern const char mlsc_StringSelections[];
extern const char mlsc_TextFont[];
extern const char mlsc_Update[];
extern const char mlsc_Yes[];
// Class paired with mlsi_geometry.
extern const char mlsc_Geometry[];

// Colours of the common look.
extern const char mlsc_QORGray[];
// Each holds a #rrggbb colour specification, not a colour name.
extern const char mlsc_QORGreen[];
extern const char mlsc_QORDarkGray[];
extern const char mlsc_QORBlue[];
