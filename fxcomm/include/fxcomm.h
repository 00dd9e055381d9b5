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
/* (section: port and link layer) */

/* ===== Controller memory, flash, configuration and version =============== */
/* (section: controller protocol) */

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
