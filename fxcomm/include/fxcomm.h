/*
 * fxcomm — link library for stove controller boards and the devices around them.
 *
 * Plain C interface. All state (the sixteen port slots, the active port, the remote
 * proxy connection, the shared request and answer buffers, the controller records)
 * lives inside the library for the life of the process. The library has no locks and
 * is not re-entrant: callers serialise every call. Every buffer passed in belongs to
 * the caller; no pointer is kept after a call returns. No exception ever leaves a call.
 */
#ifndef FXCOMM_H
#define FXCOMM_H

#if defined(FXCOMM_BUILDING)
#define FXCOMM_API __attribute__((visibility("default")))
#else
#define FXCOMM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ===== Port and link ===================================================== */
#include <stdint.h>

/*
 * Sixteen port slots, numbered 0..15 (COM1..COM16). Each slot is a local serial port
 * or, when a proxy address is set for it, a serial port of another machine reached
 * through the remote proxy on TCP port 1996. The library works on one active slot.
 *
 * Local ports map to devices by a fixed table (see fxcomm/README.md); the environment
 * variable FXCOMM_COM<n> (n = 1..16) overrides the device of port n-1.
 * A device rfc2217://host[:port] is a serial line of a network serial server (ser2net,
 * fxproxy --rfc2217, a serial device server; Telnet COM Port Control, TCP port 2217 by
 * default): OpenComm has the server set speed, 8N1 and no flow control and takes the
 * values it acknowledges; the read time-outs hold as on a local port; ClearComm asks the
 * server to purge its input; SetCts/ReadCts go through the COM port option. A server
 * that refuses the option or leaves it unanswered within FXCOMM_NET_WAIT_MS (default
 * 3000 ms) makes OpenComm return -3; a connection that ends or breaks the protocol later
 * makes the port gone (CommGone), as an unplugged adapter. socket://host:port is a raw
 * TCP line: bytes pass unchanged, no line settings, no CTS.
 * FXCOMM_PROXY_PORT overrides the proxy's TCP port (default 1996) and
 * FXCOMM_PROXY_WAIT_MS the longest wait for a proxy answer (default 5000 ms plus the
 * read time-outs).
 */

/* Opens port `port` (0..15) at `baud` and makes it the active slot. The read
 * time-outs, in ms, hold for every read until the port is closed: t1 fixed part,
 * t2 per byte (a read of n bytes may last t1 + t2*n), t3 longest gap between bytes
 * once the first has come; 0 disables a part, all three 0 waits for the full count;
 * t3 = -1 means no gap limit and ignores t1, and with t2 = 0 a read returns at once.
 * Serial mode (no proxy address): speed 9600, 19200, 38400, 57600 or 115200, 8N1,
 * no flow control, exclusive open.
 * Result: 0 open; -1 bad port number; -2 unsupported speed; -3 open failed (serial)
 * or the proxy refused/failed the open request; -4 settings refused; -5 time-outs
 * refused; -10001 no proxy address; -10002 socket failed; -10003 address reuse
 * refused; -10004 connecting to the proxy failed; -10006 a proxy connection is
 * already up (it stays up and its slot stays open). */
FXCOMM_API int32_t OpenComm(int32_t port, int32_t baud, int16_t controllerType, int16_t t1, int16_t t2,
    int16_t t3);

/* Closes the active slot (and the proxy connection in proxy mode). */
FXCOMM_API void CloseComm(void);

/* Drains stale input: up to three reads of 255 bytes under the port's time-outs.
 * 1 as soon as one read brings nothing; 0 when all three brought bytes or failed,
 * or the port is not open. */
FXCOMM_API int32_t ClearComm(void);

/* Reads up to `count` bytes into `buffer`; the number received goes to *received.
 * 1 on a completed read (also 0 bytes after a time-out); 0 on failure, a closed port,
 * a missing buffer or count <= 0. Through the proxy at most 16379 bytes per read. */
FXCOMM_API int32_t ReadComm(uint8_t *buffer, int32_t count, uint32_t *received);

/* Writes `count` bytes. 1 when every byte went out; 0 otherwise (closed port,
 * missing data, count <= 0, or more than 16380 bytes through the proxy, refused
 * before anything is sent). */
FXCOMM_API int32_t WriteComm(const uint8_t *data, int32_t count);

/* Whether the device of the active port has gone away since it was opened: the line
 * hung up (a USB adapter unplugged, the far end of a pseudo-terminal closed) or the
 * device answered a read or write with an I/O error, "no such device" or "no such
 * device or address". The results of ReadComm, WriteComm and ClearComm stay as they
 * are (0 on such a failure); this tells such a failure apart from a line that is only
 * quiet. Once gone, every read and write on the port fails: close it (CloseComm) and
 * open it again when the device is back.
 * 1 gone; 0 otherwise (also for a closed port and through the proxy). */
FXCOMM_API int32_t CommGone(void);

/* Gives port `port` (0..15) a device of the caller's choice, used by the next OpenComm
 * of that port in serial mode; for example a USB adapter's stable name under
 * /dev/serial/by-id, which finds the adapter again whatever ttyUSB number it gets.
 * NULL or "" returns the port to its usual device (FXCOMM_COM<n>, else the fixed
 * table). An open port is not affected. 1 done; 0 for a port outside 0..15. */
FXCOMM_API int32_t SetCommDevice(int32_t port, const char *path);

/* Makes slot `port` (0..15) the active one without opening or closing anything.
 * Other numbers are ignored. The result has no meaning. */
FXCOMM_API int32_t SetActiveComm(int32_t port);

/* CTS output flow control of the active serial port on (non-zero) or off.
 * 1 on success, 0 when the slot has no open serial port or the port refused. */
FXCOMM_API int32_t SetCts(uint8_t on);

/* Reads the CTS line of the active serial port: *cts = 1 when asserted, else 0.
 * 1 on success, 0 on failure. */
FXCOMM_API int32_t ReadCts(int16_t *cts);

/* Sets the proxy address a.b.c.d of the active slot (does not connect) and returns
 * it packed, a in the top byte. 255.255.255.255 returns the slot to serial mode. */
FXCOMM_API uint32_t SetRemoteIP(int32_t a, int32_t b, int32_t c, int32_t d);

/* Debug reporting on (non-zero) or off; returns the flag. With it on, every failure
 * text goes to the message handler; with it off only the two close-request texts. */
FXCOMM_API int32_t DoDebug(int32_t flag);

/* Receives the library's messages: caption is always "FxComm". */
typedef void (*FxMessageHandler)(const char *caption, const char *text);

/* Installs the message handler; NULL restores the default, which writes
 * "FxComm: <text>" to standard error. The handler runs in the calling thread, inside
 * the library call that reports. */
FXCOMM_API void SetMessageHandler(FxMessageHandler handler);

/* ===== Controller memory, flash, configuration and version =============== */
/*
 * Binary controller protocol on the active port. Every exchange sends one request
 * frame (0x55 0xAA header with 8-bit sum checksums, big-endian numbers) and waits for
 * the answer; a missing, short, corrupt or foreign answer is a failed try, and every
 * exchange is tried three times. All operations fail at once, sending nothing, when
 * the active port is not open.
 *
 * The answer is the first 0x55 0xAA whose header has come: its header checksum must
 * match and it must echo the command code; an answer with data must bring them and a
 * matching data checksum. Bytes 6-9 of an answer are the controller's to fill.
 *
 * Each try first drops what a local port has already received (it can only answer an
 * earlier try). An answer that arrives in pieces (a pause longer than the port's gap
 * limit) is joined until it is complete or a read waits its whole time-out without a
 * byte. Complete answers to earlier requests that arrive during a try (another command)
 * are set aside and the wait goes on. For memory reads and writes and flash writes,
 * once the controller has shown on the port (since it was opened) that it repeats the
 * start address in bytes 6-9 of its answers, an answer for another start address is
 * set aside too; when every try of a call hears only such answers, the call fails and
 * the controller is no longer taken to repeat the address.
 *
 * A try that goes unanswered (or hears only a wrong answer) may still be answered late,
 * after its retry or during the next request, and most controllers do not repeat the
 * address: such an answer would pass for the next read's own. So once a try of a
 * request has gone unanswered, only that same request is sent again at once; before any
 * other request on the port, the line must stay quiet for as long as a try waits for
 * its answer (T1 + 255 x T2 ms with a gap limit, T1 ms when reads return at once), and
 * what arrives meanwhile is dropped. An answer that comes within twice a try's wait of
 * its request thus never answers another request.
 *
 * CommUnansweredTries tells how many tries went unanswered so: a caller that compares
 * the count before and after a call knows whether the call needed a retry, and so
 * whether a later answer of that call may yet come.
 *
 * Controller address: the byte on the wire naming the controller. ReadBytes,
 * WriteBytes, WriteBytesFlash, DelOneSect, ReadBytesEx and WriteBytesEx send it as
 * given. The operations that use the controller's record (its version text and
 * function address table) take a negative byte (0x80..0xFF) as controller 1 and
 * refuse 0 and addresses above 99.
 */

/* Reads count bytes from controller memory at start into buffer, in requests of at
 * most 127 bytes. 1 when every chunk was read; 0 otherwise (also for count <= 0).
 * Bytes read before a failing chunk stay in buffer. */
FXCOMM_API int ReadBytes(unsigned char address, unsigned int start, short count, unsigned char *buffer);
/* Writes count bytes to controller memory at start, in chunks of at most 127 bytes,
 * each acknowledged. 1 when every chunk was acknowledged; 0 otherwise. */
FXCOMM_API int WriteBytes(unsigned char address, unsigned int start, short count, const unsigned char *data);
/* As WriteBytes, into the controller's flash memory. */
FXCOMM_API int WriteBytesFlash(unsigned char address, unsigned int start, short count,
    const unsigned char *data);
/* Erases one flash sector. After each request the call waits until the seconds
 * clock has advanced by 5 (4 to 5 s: the erase takes that long) before looking for
 * the acknowledgement; three tries. 1 when acknowledged, else 0. The acknowledgement
 * names no sector: when a request went unacknowledged in its wait, the call drops what
 * arrives during another 5 s before it returns, so that a late acknowledgement never
 * answers the next erase. */
FXCOMM_API int DelOneSect(unsigned char address, unsigned char sector);
/* How many tries of this protocol on the active port went unanswered (nothing, noise
 * only, or a wrong or foreign answer), sent again or not, since the library was loaded;
 * counted per port slot, wrapping round at 2^32. */
FXCOMM_API uint32_t CommUnansweredTries(void);
/* As ReadBytes / WriteBytes, each chunk announced to the controller first.
 * 1 on success, -1 when an announcement failed, -2 when a transfer failed,
 * 0 for count <= 0 or a closed port. */
FXCOMM_API int ReadBytesEx(unsigned char address, unsigned int start, short count, unsigned char *buffer);
FXCOMM_API int WriteBytesEx(unsigned char address, unsigned int start, short count,
    const unsigned char *data);
/* Identifies a controller: reads its version text and the function addresses its
 * controller type (given to OpenComm) uses, then marks it configured. 0 when
 * identified; -6 when the port is not open or an exchange failed three times; -7 for
 * an address without a record (0, or above 99). */
FXCOMM_API int ReadConf(unsigned char address);
/* Marks every controller configured without any exchange; the typed access families
 * then work with whatever function addresses the records hold. */
FXCOMM_API void SetConf(void);
/* Copies the version text read by ReadConf, with its terminating zero, into text
 * (room for at least 80 bytes). 1 when copied; 0 when the port is not open or the
 * controller is not configured. */
FXCOMM_API int GetVerSW(unsigned char address, char *text);
/* Loads a program file into the controller's file area (function address table entry
 * for code 80): a 16-byte descriptor (the file name without extension padded with
 * blanks to 12 bytes, the file size big-endian), then the file bytes; then registers
 * the file. The name is taken after the last slash or backslash of path.
 * 1 on success, else 0. */
FXCOMM_API int LoadFileISORam(unsigned char address, const char *path);
/* As LoadFileISORam, into the controller's RAM at ramAddress. */
FXCOMM_API int LoadFileISORamEx(unsigned char address, const char *path, unsigned int ramAddress);
/* As LoadFileISORam, then asks the controller to store the file into flash and waits
 * up to 10 s for its acknowledgement (three tries) instead of registering it. */
FXCOMM_API int LoadFileISOFlash(unsigned char address, const char *path);

/* ===== Variables, parameters, system values, digital and analog I/O, keys  */
/*
 * Typed access to a controller's data over the controller protocol. Values travel
 * big-endian and always through caller-owned pointers, for reads and writes alike:
 * a byte as unsigned char, a word as short (signed 16-bit), a long as int (signed
 * 32-bit). A word write sends the low 16 bits, a byte write the low 8 bits.
 *
 * Every operation except GetAddrFun first checks the controller: its address must
 * name a record (a negative byte is controller 1; 0 and above 99 are refused), the
 * port must be open and the controller configured (ReadConf or SetConf). Otherwise
 * it returns 0 without sending. Each exchange is tried three times.
 * Results: 1 success, 0 failure, unless stated otherwise.
 *
 * Named areas lie at an entry of the controller's function address table plus an
 * offset: an index scaled by the value size, or a byte offset.
 */

/* Raw memory at a controller memory address. */
FXCOMM_API int ReadMB(unsigned char address, unsigned int memory, unsigned char *value);
FXCOMM_API int ReadMW(unsigned char address, unsigned int memory, short *value);
FXCOMM_API int ReadML(unsigned char address, unsigned int memory, int *value);
FXCOMM_API int WriteMB(unsigned char address, unsigned int memory, const unsigned char *value);
FXCOMM_API int WriteMW(unsigned char address, unsigned int memory, const short *value);
FXCOMM_API int WriteML(unsigned char address, unsigned int memory, const int *value);
/* The same, announced to the controller first: 1, -1 (announcement failed) or -2
 * (transfer failed); 0 when the controller check refuses. */
FXCOMM_API int ReadMBEx(unsigned char address, unsigned int memory, unsigned char *value);
FXCOMM_API int ReadMWEx(unsigned char address, unsigned int memory, short *value);
FXCOMM_API int ReadMLEx(unsigned char address, unsigned int memory, int *value);
FXCOMM_API int WriteMBEx(unsigned char address, unsigned int memory, const unsigned char *value);
FXCOMM_API int WriteMWEx(unsigned char address, unsigned int memory, const short *value);
FXCOMM_API int WriteMLEx(unsigned char address, unsigned int memory, const int *value);

/* Status word, CNC status byte, PID enable byte. */
FXCOMM_API int ReadStatus(unsigned char address, short *value);
FXCOMM_API int WriteStatus(unsigned char address, const short *value);
FXCOMM_API int ReadStatusCNC(unsigned char address, unsigned char *value);
FXCOMM_API int WriteStatusCNC(unsigned char address, const unsigned char *value);
FXCOMM_API int ReadPidEnabled(unsigned char address, unsigned char *value);
FXCOMM_API int WritePidEnabled(unsigned char address, const unsigned char *value);

/* Variables by index. VB are booleans: a read gives 1 for any non-zero byte, a write
 * sends 0xFF for a non-zero value and 0x00 otherwise. */
FXCOMM_API int ReadVB(unsigned char address, unsigned char index, unsigned char *value);
FXCOMM_API int WriteVB(unsigned char address, unsigned char index, const unsigned char *value);
FXCOMM_API int ReadVW(unsigned char address, unsigned char index, short *value);
FXCOMM_API int WriteVW(unsigned char address, unsigned char index, const short *value);
FXCOMM_API int ReadVL(unsigned char address, unsigned char index, int *value);
FXCOMM_API int WriteVL(unsigned char address, unsigned char index, const int *value);

/* Axis variables by 16-bit index (VBAX booleans as VB). */
FXCOMM_API int ReadVBAXEx(unsigned char address, unsigned short index, unsigned char *value);
FXCOMM_API int WriteVBAXEx(unsigned char address, unsigned short index, const unsigned char *value);
FXCOMM_API int ReadVWAXEx(unsigned char address, unsigned short index, short *value);
FXCOMM_API int WriteVWAXEx(unsigned char address, unsigned short index, const short *value);
FXCOMM_API int ReadVLAXEx(unsigned char address, unsigned short index, int *value);
FXCOMM_API int WriteVLAXEx(unsigned char address, unsigned short index, const int *value);
/* The same with an 8-bit index. */
FXCOMM_API int ReadVBAX(unsigned char address, unsigned char index, unsigned char *value);
FXCOMM_API int WriteVBAX(unsigned char address, unsigned char index, const unsigned char *value);
FXCOMM_API int ReadVWAX(unsigned char address, unsigned char index, short *value);
FXCOMM_API int WriteVWAX(unsigned char address, unsigned char index, const short *value);
FXCOMM_API int ReadVLAX(unsigned char address, unsigned char index, int *value);
FXCOMM_API int WriteVLAX(unsigned char address, unsigned char index, const int *value);

/* Persistent memory, general and axis parameter areas, by byte offset. */
FXCOMM_API int ReadMBPers(unsigned char address, unsigned int offset, unsigned char *value);
FXCOMM_API int ReadMWPers(unsigned char address, unsigned int offset, short *value);
FXCOMM_API int ReadMLPers(unsigned char address, unsigned int offset, int *value);
FXCOMM_API int WriteMBPers(unsigned char address, unsigned int offset, const unsigned char *value);
FXCOMM_API int WriteMWPers(unsigned char address, unsigned int offset, const short *value);
FXCOMM_API int WriteMLPers(unsigned char address, unsigned int offset, const int *value);
FXCOMM_API int ReadMWParGen(unsigned char address, unsigned int offset, short *value);
FXCOMM_API int ReadMLParGen(unsigned char address, unsigned int offset, int *value);
FXCOMM_API int WriteMWParGen(unsigned char address, unsigned int offset, const short *value);
FXCOMM_API int WriteMLParGen(unsigned char address, unsigned int offset, const int *value);
FXCOMM_API int ReadMWParAx(unsigned char address, unsigned int offset, short *value);
FXCOMM_API int ReadMLParAx(unsigned char address, unsigned int offset, int *value);
FXCOMM_API int WriteMWParAx(unsigned char address, unsigned int offset, const short *value);
FXCOMM_API int WriteMLParAx(unsigned char address, unsigned int offset, const int *value);

/* System bytes, words and longs by index. */
FXCOMM_API int ReadSysB(unsigned char address, unsigned char index, unsigned char *value);
FXCOMM_API int ReadSysW(unsigned char address, unsigned char index, short *value);
FXCOMM_API int ReadSysL(unsigned char address, unsigned char index, int *value);
FXCOMM_API int WriteSysB(unsigned char address, unsigned char index, const unsigned char *value);
FXCOMM_API int WriteSysW(unsigned char address, unsigned char index, const short *value);
FXCOMM_API int WriteSysL(unsigned char address, unsigned char index, const int *value);

/* Digital inputs and outputs as bit sets: input or output k is bit k % 8 of byte
 * k / 8. The plain forms move 8 bytes (64 points), the Ex forms 16 bytes (128).
 * The controller type given to OpenComm decides the layout on the controller:
 * type 0 keeps one byte per input and output (read back packed into bits); types 0,
 * 1 and 2 place the outputs by a fixed bit map; type 3 keeps them in order. */
FXCOMM_API int ReadDigInp(unsigned char address, unsigned char *bits);
FXCOMM_API int ReadDigInpEx(unsigned char address, unsigned char *bits);
FXCOMM_API int ReadDigOut(unsigned char address, unsigned char *bits);
FXCOMM_API int ReadDigOutEx(unsigned char address, unsigned char *bits);
FXCOMM_API int WriteDigOut(unsigned char address, const unsigned char *bits);
FXCOMM_API int WriteDigOutEx(unsigned char address, const unsigned char *bits);

/* Analog values (words). Input index 0..63 on controller type 3, 0..1 on the other
 * types; output index 0..7. Another index fails without sending. */
FXCOMM_API int ReadAnInp(unsigned char address, unsigned char index, short *value);
FXCOMM_API int ReadAnOut(unsigned char address, unsigned char index, short *value);
FXCOMM_API int WriteAnOut(unsigned char address, unsigned char index, const short *value);

/* Number of general / axis parameter records before the end record; 0 on failure. */
FXCOMM_API int GetNumParGen(unsigned char address);
FXCOMM_API int GetNumParAx(unsigned char address);
/* Reads general parameter `index`: its text (80 bytes into text), current value
 * (sign-extended), value kind (0 word, 1 long, 3 byte), the two 32-bit attributes and
 * the two attribute bytes (high byte first), all passed through unchanged. The outputs
 * other than text are stored only when every read succeeded; a NULL output is not
 * wanted (a NULL text skips reading the text). 1 success, 0 failure, -1 when the
 * parameter has no value. */
FXCOMM_API int GetParGen(unsigned char address, short index, char *text, int *value, short *kind,
    int *attribute1, int *attribute2, short *attributeHigh, short *attributeLow);
/* The same for axis parameter `index` of `axis` (kinds word and long). */
FXCOMM_API int GetParAx(unsigned char address, short index, short axis, char *text, int *value, short *kind,
    int *attribute1, int *attribute2, short *attributeHigh, short *attributeLow);
/* Writes a parameter's value in its kind. 1, 0, or -1 when it has no value. */
FXCOMM_API int SetParGen(unsigned char address, short index, const int *value);
FXCOMM_API int SetParAx(unsigned char address, short index, short axis, const int *value);
/* Asks the controller to store its parameters; waits up to 10 s per try for the
 * acknowledgement. */
FXCOMM_API int MemoPar(unsigned char address);

/* Looks up the address of a controller function by its name (at most 243
 * characters). Needs only an open port: no controller check. */
FXCOMM_API int GetAddrFun(unsigned char address, const char *name, int *functionAddress);

/* Presses key 0..24 on a controller of type 0, 1 or 3; anything else fails without
 * sending. WriteKeyEx announces the key first: 1, -1 (announcement failed) or -2
 * (key press failed). */
FXCOMM_API int WriteKey(unsigned char address, short key);
FXCOMM_API int WriteKeyEx(unsigned char address, short key);

/* ===== CAN adapter, CANopen SDO and NMT ================================== */
/*
 * A serial-to-CAN adapter on the active port. Its frames start with a command byte
 * and end with the XOR of all bytes before it; an 11-bit identifier travels as two
 * bytes (bits 10..3, then bits 2..0 in the top three bits). Every operation here fails
 * at once (0, nothing sent) unless the port was opened with OpenSerCan.
 */

/* As OpenComm; on success the slot is in CAN mode until CloseComm. */
FXCOMM_API int32_t OpenSerCan(int32_t port, int32_t baud, int16_t controllerType, int16_t t1, int16_t t2,
    int16_t t3);
/* Sets the acceptance identifiers and starts the adapter: command 0x87 with
 * identifierA and identifierB, then 0x86 with two[0], two[1], four[0..3], then 0x82.
 * 1 when all three were acknowledged; 0 at the first that was not. */
FXCOMM_API int32_t StartCan(int16_t identifierA, const int16_t two[2], int16_t identifierB,
    const int16_t four[4]);
/* Stops the adapter (0x83, up to three tries). 1 or 0. */
FXCOMM_API int32_t StopCan(void);
/* Reads the adapter's four configuration bytes into configuration[4]. 1 or 0. */
FXCOMM_API int32_t ReadConfCan(uint8_t configuration[4]);
/* Sets the adapter's three configuration bytes. 1 when acknowledged. */
FXCOMM_API int32_t SetConfCan(const uint8_t configuration[3]);
/* Sends one standard message: identifier (11 bits used), length 0..8 data bytes.
 * 1 when the adapter acknowledged; 0 for a length above 8 (nothing sent). */
FXCOMM_API int32_t WriteMsgCan(int16_t identifier, uint8_t length, const uint8_t *data);
/* Reads one received message: its identifier, length and data (data has room for
 * 8 bytes). 1 when a whole valid message came; 0 otherwise. */
FXCOMM_API int32_t ReadMsgCan(int16_t *identifier, uint8_t *length, uint8_t *data);

/* CANopen expedited SDO transfers with node `node` (requests to 0x600 + node,
 * responses from 0x580 + node). data is a caller's 4-byte array. Results: 1 done,
 * -1 the node aborted (data then holds the 4-byte abort code), 0 anything else.
 * WriteSDO sends the first min(size, 4) bytes of data. ReadSDO stores the object's
 * size (1, 2 or 4) in *size and the response's four value bytes in data. The _Wait
 * forms wait waitMs milliseconds between the request and reading the response. */
FXCOMM_API int32_t WriteSDO(uint8_t node, uint16_t index, uint8_t subindex, uint8_t size, uint8_t data[4]);
FXCOMM_API int32_t WriteSDO_Wait(uint8_t node, uint16_t index, uint8_t subindex, uint8_t size,
    uint8_t data[4], int32_t waitMs);
FXCOMM_API int32_t ReadSDO(uint8_t node, uint16_t index, uint8_t subindex, uint8_t *size, uint8_t data[4]);
FXCOMM_API int32_t ReadSDO_Wait(uint8_t node, uint16_t index, uint8_t subindex, uint8_t *size,
    uint8_t data[4], int32_t waitMs);

/* NMT commands to `node` (a message to identifier 0 with the command specifier and
 * the node). 1 when the adapter acknowledged the message; no answer of the node is
 * awaited. */
FXCOMM_API int32_t StartRemoteNode(uint8_t node); /* 0x01 */
FXCOMM_API int32_t StopRemoteNode(uint8_t node); /* 0x02 */
FXCOMM_API int32_t EnterPreOperational(uint8_t node); /* 0x80 */
FXCOMM_API int32_t ResetNode(uint8_t node); /* 0x81 */
FXCOMM_API int32_t ResetCommunication(uint8_t node); /* 0x82 */

/* ===== Modbus registers, TXR and RDTX5 device families ==================== */
/*
 * Each operation sends one request on the active port and reads the answer with one
 * read of up to 255 bytes, three tries; 1 on success, 0 on failure (at once when the
 * port is not open). Device address 0 is a wildcard (the answer's address byte is not
 * compared) everywhere except ReadFreqTXR. Outputs go to caller-owned pointers.
 */

/* Modbus RTU function 3: reads `count` (1..125) holding registers from
 * firstRegister (low 16 bits sent) into values[count]. */
FXCOMM_API int32_t ReadWRegMBus(uint8_t address, uint32_t firstRegister, uint16_t count, int16_t *values);
/* Modbus RTU function 16: writes values[count] from firstRegister. More than 123
 * registers go out as several requests of at most 123, each acknowledged before the
 * next; 1 when all were. */
FXCOMM_API int32_t WriteWRegMBus(uint8_t address, uint32_t firstRegister, uint16_t count,
    const int16_t *values);

/* TXR family: '?' reads the frequencies (16-bit, big-endian on the wire). */
FXCOMM_API int32_t ReadFreqTXR(uint8_t address, int16_t *f1, int16_t *f2, int16_t *f3, int16_t *f4);
/* Reads the device's own address ('N'). */
FXCOMM_API int32_t ReadConfTXR2(uint8_t address, uint8_t *deviceAddress);
/* Gives the device a new address ('S'); the answer must carry the new address. */
FXCOMM_API int32_t SetConfTXR2(uint8_t address, uint8_t newAddress);
FXCOMM_API int32_t ReadFreqTXR2(uint8_t address, int16_t *f1, int16_t *f2, int16_t *f3, int16_t *f4,
    int16_t *f5, int16_t *f6, int16_t *f7, int16_t *f8);
/* Eight frequencies into values[8]; request and answer carry a sum byte. */
FXCOMM_API int32_t ReadFreqTXR3(uint8_t address, int16_t values[8]);

/* RDTX5 family: requests '?', address, letters, sum; 16-bit values little-endian.
 * Writes are acknowledged with 'K'. The Adv members repeat the address inside the
 * frame and accept an answer only when both address bytes match. */
FXCOMM_API int32_t ReadConfRDTX5(uint8_t address, uint8_t *configuration);
FXCOMM_API int32_t SetConfRDTX5(uint8_t address, uint8_t newConfiguration);
FXCOMM_API int32_t ReadDigInpRDTX5(uint8_t address, uint8_t inputs[2]);
FXCOMM_API int32_t ReadVBRDTX5(uint8_t address, uint8_t variables[32]);
/* Sets ('S', value non-zero) or resets ('R') variable bit `index`. */
FXCOMM_API int32_t WriteVBRDTX5(uint8_t address, uint8_t index, uint8_t value);
FXCOMM_API int32_t ReadVWRDTX5(uint8_t address, uint8_t index, int16_t *value);
FXCOMM_API int32_t WriteVWRDTX5(uint8_t address, uint8_t index, int16_t value);
FXCOMM_API int32_t ResetRDTX5(uint8_t address);
FXCOMM_API int32_t ReadConfRDTX5Adv(uint8_t address, uint8_t *configuration);
FXCOMM_API int32_t SetConfRDTX5Adv(uint8_t address, uint8_t newConfiguration);
FXCOMM_API int32_t ReadVWRDTX5Adv(uint8_t address, uint8_t index, int16_t *value);
FXCOMM_API int32_t WriteVWRDTX5Adv(uint8_t address, uint8_t index, int16_t value);

#ifdef __cplusplus
}
#endif

#endif /* FXCOMM_H */
