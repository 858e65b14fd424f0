/*
 * Names the TELNET byte values the server works with: command bytes sent after IAC, option
 * numbers, subnegotiation qualifiers, environment and flow-control codes, and special-character
 * function numbers. NTELOPTS is one past the highest option named here (39), and NSLC equals the
 * highest SLC function (18).
 */
#pragma once
// TELNET command bytes, option numbers and subnegotiation qualifiers
// (RFC 854, 855 and the option RFCs).

namespace qorrunterm {

// The command bytes run down by one from IAC (255) to xEOF (236). A data byte of 255 must be sent
// as IAC IAC so it is not read as a command.
inline constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, GA = 249, EL = 248,
                               EC = 247, AYT = 246, AO = 245, IP = 244, BREAK = 243, DM = 242, NOP = 241, SE = 240,
                               EOR = 239, ABORT = 238, SUSP = 237, xEOF = 236;

inline constexpr int TELOPT_BINARY = 0, TELOPT_ECHO = 1, TELOPT_SGA = 3, TELOPT_STATUS = 5, TELOPT_TM = 6,
                     TELOPT_LOGOUT = 18, TELOPT_TTYPE = 24, TELOPT_EOR = 25, TELOPT_NAWS = 31, TELOPT_TSPEED = 32,
                     TELOPT_LFLOW = 33, TELOPT_LINEMODE = 34, TELOPT_XDISPLOC = 35, TELOPT_OLD_ENVIRON = 36,
                     TELOPT_AUTHENTICATION = 37, TELOPT_ENCRYPT = 38, TELOPT_NEW_ENVIRON = 39;
inline constexpr int NTELOPTS = 40;

inline constexpr unsigned char TELQUAL_IS = 0, TELQUAL_SEND = 1, TELQUAL_INFO = 2;
inline constexpr unsigned char ENV_VAR = 0, ENV_VALUE = 1, ENV_ESC = 2, ENV_USERVAR = 3;
inline constexpr unsigned char LFLOW_OFF = 0, LFLOW_ON = 1, LFLOW_RESTART_ANY = 2, LFLOW_RESTART_XON = 3;

// Special-character functions (RFC 1184).
inline constexpr int SLC_SYNCH = 1, SLC_BRK = 2, SLC_IP = 3, SLC_AO = 4, SLC_AYT = 5, SLC_EOR = 6, SLC_ABORT = 7,
                     SLC_EOF = 8, SLC_SUSP = 9, SLC_EC = 10, SLC_EL = 11, SLC_EW = 12, SLC_RP = 13, SLC_LNEXT = 14,
                     SLC_XON = 15, SLC_XOFF = 16, SLC_FORW1 = 17, SLC_FORW2 = 18;
inline constexpr int NSLC = 18;

}  // namespace qorrunterm
