//===- TransferStateMachine.h - The next step of a 1553 transfer -*- C -*-===//
//
// A bus controller that runs one transfer classifies it into one of the ten
// MIL-STD-1553B transfer formats, starts in vorn_mil1553InitialState and,
// for every command, data block or status word it sends or receives, moves
// to vorn_mil1553BusState(type, state, message type). "Idle" ends the
// transfer; "Receive Command" and "Transmit Command" send the next command;
// "BC Transmit Data" sends the controller's data; the other states wait for
// the terminal; "Error" abandons the transfer.
//
// Pure functions over constant tables, compiled into each controller
// plug-in and not exported. Arguments outside the enumerations give
// "Error" (or "Unknown" for a name) and never read outside the tables.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_MIL1553_TRANSFERSTATEMACHINE_H
#define VORN_MODELS_MIL1553_TRANSFERSTATEMACHINE_H

#include "vorn/Compiler.h"
#include "vorn/Mil1553Iface.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

typedef VORN_CODES(vorn_Mil1553TransferType){
    voTT_DataBCtoRT = 0,
    voTT_DataRTtoBC = 1,
    voTT_DataRTtoRT = 2,
    voTT_ModeNoData = 3,
    voTT_ModeRTtoBC = 4,
    voTT_ModeBCtoRT = 5,
    voTT_BcastDataBCtoRT = 6,
    voTT_BcastDataRTtoRT = 7,
    voTT_BcastModeNoData = 8,
    voTT_BcastModeBCtoRT = 9,
    voTT_Unknown = 10 /* no transfer, or none of the formats */
} vorn_Mil1553TransferType;

typedef VORN_CODES(vorn_Mil1553BusSmState){
    voBS_Idle = 0,
    voBS_ReceiveCommand = 1,
    voBS_TransmitCommand = 2,
    voBS_ReceiveStatus = 3,
    voBS_TransmitStatus = 4,
    voBS_BcTransmitData = 5,
    voBS_RtTransmitDataToBc = 6,
    voBS_RtTransmitDataToRt = 7,
    voBS_Error = 8
} vorn_Mil1553BusSmState;

/* The next state after a message of MsgType in BusState of a transfer of
   TransferType. */
vorn_Mil1553BusSmState vorn_mil1553BusState(uint32_t TransferType,
                                            uint32_t BusState,
                                            uint32_t MsgType);
/* The state before the transfer's first command. */
vorn_Mil1553BusSmState vorn_mil1553InitialState(uint32_t TransferType);
/* Display names; static strings. */
const char *vorn_mil1553BusStateName(uint32_t BusState);
const char *vorn_mil1553TransferTypeName(uint32_t TransferType);

VORN_EXTERN_C_END

#endif
