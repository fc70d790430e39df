// The sequencer's command identifiers, command conditions, menus and dialog templates.
#pragma once

#include "platform/kernel.h"

namespace vell::sequencer {

// File menu and transport.
constexpr WORD CMD_RECORD = 1001;
constexpr WORD CMD_OPEN = 1002;
// Close, save and save as carry only COND_NO_PIECE in the command tables, while open, new and exit
// carry no condition.
constexpr WORD CMD_CLOSE = 1003;
constexpr WORD CMD_SAVE = 1004;
constexpr WORD CMD_SAVE_AS = 1005;
constexpr WORD CMD_EXIT = 1006;
constexpr WORD CMD_ABOUT = 1007;
// Play and record share conditions 33, which is COND_NO_PIECE (1) plus COND_BUSY (32).
constexpr WORD CMD_PLAY = 1008;
constexpr WORD CMD_STOP = 1009;
constexpr WORD CMD_NEW = 1010;
// These four lie apart from the other transport commands, so a test on the range 1001 to 1010
// would leave them out.
constexpr WORD CMD_PAUSE = 4000;
constexpr WORD CMD_FAST_FORWARD = 4001;
constexpr WORD CMD_REWIND = 4002;
constexpr WORD CMD_LOOP = 4003;

// Edit menu.
constexpr WORD CMD_UNDO = 1101;
constexpr WORD CMD_DELETE = 1102;
constexpr WORD CMD_CUT = 1103;
constexpr WORD CMD_COPY = 1104;
constexpr WORD CMD_PASTE = 1105;
// The number before this, 1106, is taken: the command tables hold it as a bare number, so a new
// command must not reuse it.
constexpr WORD CMD_INSERT = 1107;
constexpr WORD CMD_PASTE_AT = 1108;
constexpr WORD CMD_INSERT_AT = 1109;
constexpr WORD CMD_DUPLICATE = 1110;
constexpr WORD CMD_SELECT_BARS = 1111;
constexpr WORD CMD_SELECT_ALL = 1112;

// Track menu.
constexpr WORD CMD_EVENT_LIST = 1201;
// The frame's table wants a piece and a selection for this and the event list; the tables of the
// two track views change both entries.
constexpr WORD CMD_PIANO_ROLL = 1202;
constexpr WORD CMD_RENAME = 1203;
constexpr WORD CMD_TRACK_INFO = 1204;
constexpr WORD CMD_CLONE = 1205;
constexpr WORD CMD_MERGE = 1206;
constexpr WORD CMD_FILTER_CHANNEL = 1207;
constexpr WORD CMD_FILTER_EVENT = 1208;
constexpr WORD CMD_FILTER_PITCH = 1209;
constexpr WORD CMD_SPLIT_CHANNEL = 1210;
constexpr WORD CMD_SPLIT_PITCH = 1211;
constexpr WORD CMD_CHANGE_CHANNEL = 1212;
// Quantize and transpose need only a piece, unlike the track commands before them, which also need
// a selection.
constexpr WORD CMD_QUANTIZE = 1213;
constexpr WORD CMD_TRANSPOSE = 1214;
constexpr WORD CMD_NEW_TRACK = 1215;

// Midi menu.
constexpr WORD CMD_MIDI_SETUP = 1301;
constexpr WORD CMD_INITIAL_PATCHES = 1302;
constexpr WORD CMD_RESET = 1303;
constexpr WORD CMD_SYSTEM_RESET = 1304;
constexpr WORD CMD_SYSTEM_EXCLUSIVE = 1305;
constexpr WORD CMD_EDIT_PATCH_SETS = 1306;
constexpr WORD CMD_EDIT_PATCH_MAP = 1307;
constexpr WORD CMD_SET_PLAY_TIMES = 1308;
constexpr WORD CMD_CLEAR_PLAY_TIMES = 1309;
constexpr WORD CMD_MIXER = 1310;

// Tools menu.
constexpr WORD CMD_NOTATE = 1401;
constexpr WORD CMD_PREFERENCES = 1402;
constexpr WORD CMD_GENERATE_CSOUND = 1403;
constexpr WORD CMD_NOTATION_EDITOR = 1404;

// Window menu.
constexpr WORD CMD_TILE = 1501;
constexpr WORD CMD_CASCADE = 1502;
constexpr WORD CMD_ARRANGE_ICONS = 1503;

// Event menu.
constexpr WORD CMD_MODIFY_EVENT = 1601;
constexpr WORD CMD_TEXT_EVENT = 1602;
constexpr WORD CMD_TEMPO_EVENT = 1603;
constexpr WORD CMD_NOTE_EVENT = 1604;
constexpr WORD CMD_CONTROLLER_EVENT = 1605;
constexpr WORD CMD_CHANNEL_AFTERTOUCH_EVENT = 1606;
constexpr WORD CMD_POLY_AFTERTOUCH_EVENT = 1607;
constexpr WORD CMD_PROGRAM_EVENT = 1608;
constexpr WORD CMD_PITCH_EVENT = 1609;

// Patterns menu.
constexpr WORD CMD_LOAD_PATTERNS = 1800;
constexpr WORD CMD_SAVE_PATTERNS = 1801;
// Storing, inserting and pasting a pattern need a piece and a selection; loading, saving and
// deleting patterns carry no condition.
constexpr WORD CMD_STORE_PATTERN = 1802;
constexpr WORD CMD_DELETE_PATTERN = 1803;
constexpr WORD CMD_INSERT_PATTERN = 1804;
constexpr WORD CMD_SAVE_PATTERNS_AS = 1805;
constexpr WORD CMD_PASTE_PATTERN = 1806;

// Dialog buttons.
constexpr int ID_OK = 10001;
// The button ids lie above the highest command here, 4003, so the two sets do not overlap.
constexpr int ID_CANCEL = 10002;
constexpr int ID_HELP = 10003;

// Command conditions: a command is greyed while any of its bits is in force.
constexpr DWORD COND_NO_PIECE = 1;
// Each condition is a bit of its own, so that a table entry can add several: undo has 3, no piece
// or nothing to undo. The frame's table and START_CONDITIONS write these values as plain numbers,
// so a change here must be made there as well.
constexpr DWORD COND_NOTHING_TO_UNDO = 2;
constexpr DWORD COND_NO_SELECTION = 4;
constexpr DWORD COND_NO_FRAGMENT = 8;
// Stop, pause, rewind and fast forward have 17, this bit plus COND_NO_PIECE.
constexpr DWORD COND_NOT_PLAYING = 16;
constexpr DWORD COND_BUSY = 32;
constexpr DWORD COND_NOT_SINGLE_EVENT = 64;

// Menus.
constexpr int MENU_TRACK_LIST = 200;
constexpr int MENU_EVENT_LIST = 201;
constexpr int MENU_PIANO_ROLL = 202;
constexpr int MENU_FRAME = 1000;
constexpr int TRACK_LIST_WINDOW_MENU_POSITION = 6;
constexpr int VIEW_WINDOW_MENU_POSITION = 7;

// Icons.
constexpr int ICON_TRACK_LIST = 101;

// Track operation dialogs.
constexpr int DIALOG_FILTER_EVENT = 620;
constexpr int DIALOG_FILTER_CHANNEL = 630;
constexpr int DIALOG_FILTER_PITCH = 640;
constexpr int DIALOG_TRACK_INFO = 650;
constexpr int DIALOG_RENAME = 660;
constexpr int DIALOG_MERGE = 670;
constexpr int DIALOG_QUANTIZE = 680;
constexpr int DIALOG_TRANSPOSE = 690;
constexpr int DIALOG_CHANGE_CHANNEL = 750;
constexpr int DIALOG_SPLIT_CHANNEL = 755;
constexpr int DIALOG_SPLIT_PITCH = 980;

constexpr const char* SEQUENCER_TITLE = "Vellumtide Sequencer for Windows 1.0 (alpha)";

}  // namespace vell::sequencer
