// The DDE management library: instances, string and data handles, service names,
// conversations and poke transactions between programs of one user.
//
// Services are Unix-domain sockets in a private per-user directory; callbacks run on
// the thread that initialised the instance, from its message loop (or from inside a
// synchronous DdeConnect / DdeClientTransaction, which keep dispatching messages).
#pragma once

#include "platform/export.h"
#include "platform/kernel.h"
#include "platform/user.h"  // the clipboard formats a transaction carries (CF_TEXT)

using HSZ = HANDLE;       // string handle: equal strings (ignoring case) have equal handles
using HDDEDATA = HANDLE;  // data handle, or the flags a callback answers
using HCONV = HANDLE;     // conversation

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2,
                                 HDDEDATA data, DWORD data1, DWORD data2);

// DdeInitialize command flags.
constexpr DWORD APPCLASS_STANDARD = 0x00000000;
constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;

// Code pages for string handles; text is 8-bit and kept as bytes.
constexpr int CP_WINANSI = 1004;

// DdeNameService commands.
constexpr UINT DNS_REGISTER = 0x0001;
constexpr UINT DNS_UNREGISTER = 0x0002;

// Transaction types (callback and DdeClientTransaction).
constexpr UINT XTYP_CONNECT = 0x1062;
constexpr UINT XTYP_CONNECT_CONFIRM = 0x8072;
constexpr UINT XTYP_DISCONNECT = 0x80C2;
constexpr UINT XTYP_POKE = 0x4090;
constexpr UINT XTYP_REGISTER = 0x80A2;
constexpr UINT XTYP_UNREGISTER = 0x80D2;
constexpr UINT XTYP_XACT_COMPLETE = 0x8080;

// What a poke's answer means.
constexpr HDDEDATA DDE_FACK = 0x8000;
constexpr HDDEDATA DDE_FBUSY = 0x4000;
constexpr HDDEDATA DDE_FNOTPROCESSED = 0x0000;

constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;

// Error codes of DdeGetLastError.
constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
constexpr UINT DMLERR_BUSY = 0x4001;
constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
constexpr UINT DMLERR_POSTMSG_FAILED = 0x400C;
constexpr UINT DMLERR_REENTRANCY = 0x400D;
constexpr UINT DMLERR_SERVER_DIED = 0x400E;
constexpr UINT DMLERR_SYS_ERROR = 0x400F;
constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;

struct CONVCONTEXT;  // never used: every conversation has the default context

// 0 on success, else an error code. *instance must be 0 on entry.
VELL_PLATFORM_API UINT DdeInitialize(DWORD* instance, PFNCALLBACK callback, DWORD commands,
                                     DWORD reserved);
VELL_PLATFORM_API BOOL DdeUninitialize(DWORD instance);
VELL_PLATFORM_API UINT DdeGetLastError(DWORD instance);  // the last error, which it then clears

VELL_PLATFORM_API HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, int codePage);
VELL_PLATFORM_API BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz);
// Copies at most max-1 bytes and a zero; answers the length copied, or the full
// length when buffer is null.
VELL_PLATFORM_API DWORD DdeQueryString(DWORD instance, HSZ hsz, LPSTR buffer, DWORD max,
                                       int codePage);
// Compares without regard to case: <0, 0 or >0.
VELL_PLATFORM_API int DdeCmpStringHandles(HSZ a, HSZ b);

// Copies `size` bytes of `source` starting at `offset`.
VELL_PLATFORM_API HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE* source, DWORD size,
                                               DWORD offset, HSZ item, UINT format, UINT commands);
// With a null destination answers the size; otherwise copies up to max bytes from
// offset and answers how many were copied.
VELL_PLATFORM_API DWORD DdeGetData(HDDEDATA data, BYTE* destination, DWORD max, DWORD offset);
VELL_PLATFORM_API BYTE* DdeAccessData(HDDEDATA data, DWORD* size);
VELL_PLATFORM_API BOOL DdeUnaccessData(HDDEDATA data);
// Also accepted for a handle given to a callback
VELL_PLATFORM_API BOOL DdeFreeDataHandle(HDDEDATA data);

// Registers a service name: every other instance of the user's programs receives
// XTYP_REGISTER with it. Nonzero on success.
VELL_PLATFORM_API HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);

VELL_PLATFORM_API HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT* context);
VELL_PLATFORM_API BOOL DdeDisconnect(HCONV conv);

// Only synchronous pokes are supported: waits up to `timeout` ms for the answer while
// dispatching messages. Nonzero when the server acknowledged.
VELL_PLATFORM_API HDDEDATA DdeClientTransaction(const BYTE* data, DWORD size, HCONV conv, HSZ item,
                                                UINT format, UINT type, DWORD timeout,
                                                DWORD* result);

// The old desktop's callback thunk and mode flags: identity and always protected mode here.
template <typename Proc>
Proc MakeProcInstance(Proc proc, HINSTANCE) {
    return proc;
}
constexpr DWORD WF_PMODE = 0x0001;
VELL_PLATFORM_API DWORD GetWinFlags();
