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
FXCOMM_API int32_t OpenComm(int32_t port, int32_t baud, int16_t controllerType,
                            int16_t t1, int16_t t2, int16_t t3);

/* Closes the active slot (and the proxy connection in proxy mode). */
FXCOMM_API void CloseComm(void);

/* Drains stale input: up to three reads of 255 bytes under the port's time-outs.
 * 1 as soon as one read brings nothing; 0 when all three brought bytes or failed,
 * or the port is not open. */
FXCOMM_API int32_t ClearComm(void);

/* Reads up to `count` bytes into `buffer`; the number received goes to *received.
 * 1 on a completed read (also 0 bytes after a time-out); 0 on failure, a closed port,
 * a missing buffer or count <= 0. Through the proxy at most 16379 bytes per read. */
FXCOMM_API int32_t ReadComm(uint8_t* buffer, int32_t count, uint32_t* received);

/* Writes `count` bytes. 1 when every byte went out; 0 otherwise (closed port,
 * missing data, count <= 0, or more than 16380 bytes through the proxy, refused
 * before anything is sent). */
FXCOMM_API int32_t WriteComm(const uint8_t* data, int32_t count);

/* Makes slot `port` (0..15) the active one without opening or closing anything.
 * Other numbers are ignored. The result has no meaning. */
FXCOMM_API int32_t SetActiveComm(int32_t port);

/* CTS output flow control of the active serial port on (non-zero) or off.
 * 1 on success, 0 when the slot has no open serial port or the port refused. */
FXCOMM_API int32_t SetCts(uint8_t on);

/* Reads the CTS line of the active serial port: *cts = 1 when asserted, else 0.
 * 1 on success, 0 on failure. */
FXCOMM_API int32_t ReadCts(int16_t* cts);

/* Sets the proxy address a.b.c.d of the active slot (does not connect) and returns
 * it packed, a in the top byte. 255.255.255.255 returns the slot to serial mode. */
FXCOMM_API uint32_t SetRemoteIP(int32_t a, int32_t b, int32_t c, int32_t d);

/* Debug reporting on (non-zero) or off; returns the flag. With it on, every failure
 * text goes to the message handler; with it off only the two close-request texts. */
FXCOMM_API int32_t DoDebug(int32_t flag);

/* Receives the library's messages: caption is always "FxComm". */
typedef void (*FxMessageHandler)(const char* caption, const char* text);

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
 * Controller address: the byte on the wire naming the controller. ReadBytes,
 * WriteBytes, WriteBytesFlash, DelOneSect, ReadBytesEx and WriteBytesEx send it as
 * given. The operations that use the controller's record (its version text and
 * function address table) take a negative byte (0x80..0xFF) as controller 1 and
 * refuse 0 and addresses above 99.
 */

/* Reads count bytes from controller memory at start into buffer, in requests of at
 * most 127 bytes. 1 when every chunk was read; 0 otherwise (also for count <= 0).
 * Bytes read before a failing chunk stay in buffer. */
FXCOMM_API int ReadBytes(unsigned char address, unsigned int start, short count,
                         unsigned char *buffer);
/* Writes count bytes to controller memory at start, in chunks of at most 127 bytes,
 * each acknowledged. 1 when every chunk was acknowledged; 0 otherwise. */
FXCOMM_API int WriteBytes(unsigned char address, unsigned int start, short count,
                          const unsigned char *data);
/* As WriteBytes, into the controller's flash memory. */
FXCOMM_API int WriteBytesFlash(unsigned char address, unsigned int start, short count,
                               const unsigned char *data);
/* Erases one flash sector. After each request the call waits until the seconds
 * clock has advanced by 5 (4 to 5 s: the erase takes that long) before looking for
 * the acknowledgement; three tries. 1 when acknowledged, else 0. */
FXCOMM_API int DelOneSect(unsigned char address, unsigned char sector);
/* As ReadBytes / WriteBytes, each chunk announced to the controller first.
 * 1 on success, -1 when an announcement failed, -2 when a transfer failed,
 * 0 for count <= 0 or a closed port. */
FXCOMM_API int ReadBytesEx(unsigned char address, unsigned int start, short count,
                           unsigned char *buffer);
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
FXCOMM_API int LoadFileISORamEx(unsigned char address, const char *path,
                                unsigned int ramAddress);
/* As LoadFileISORam, then asks the controller to store the file into flash and waits
 * up to 10 s for its acknowledgement (three tries) instead of registering it. */
FXCOMM_API int LoadFileISOFlash(unsigned char address, const char *path);

/* ===== Variables, parameters, system values, digital and analog I/O, keys  */
/* (section: typed access families) */

/* ===== CAN adapter, CANopen SDO and NMT ================================== */
/* (section: CAN) */

/* ===== Modbus registers, TXR and RDTX5 device families ==================== */
/* (section: device families) */

#ifdef __cplusplus
}
#endif

#endif /* FXCOMM_H */
