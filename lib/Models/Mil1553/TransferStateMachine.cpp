//===- TransferStateMachine.cpp - Tables of the 1553 transfer formats -----===//
//
// One block of next states per transfer format, rows by bus state, columns
// by message type (command, data, status). The two broadcast formats whose
// controller sends data words after the command (data and mode code with
// data) follow the same sequence and share a block. Every block but the
// one of "DataBCtoRT" answers "Idle" to anything in "Idle".
//
//===----------------------------------------------------------------------===//

#include "TransferStateMachine.h"

namespace {

constexpr uint32_t TransferTypes = 10;
constexpr uint32_t BusStates = 9;
constexpr uint32_t MsgTypes = 3;

using Block = vorn_Mil1553BusSmState[BusStates][MsgTypes];

constexpr vorn_Mil1553BusSmState I = voBS_Idle;
constexpr vorn_Mil1553BusSmState RC = voBS_ReceiveCommand;
constexpr vorn_Mil1553BusSmState TC = voBS_TransmitCommand;
constexpr vorn_Mil1553BusSmState RS = voBS_ReceiveStatus;
constexpr vorn_Mil1553BusSmState TS = voBS_TransmitStatus;
constexpr vorn_Mil1553BusSmState BD = voBS_BcTransmitData;
constexpr vorn_Mil1553BusSmState DB = voBS_RtTransmitDataToBc;
constexpr vorn_Mil1553BusSmState DR = voBS_RtTransmitDataToRt;
constexpr vorn_Mil1553BusSmState E = voBS_Error;

// clang-format off
const Block Blocks[] = {
  // DataBCtoRT
  {{E, E, E}, {BD, E, E}, {E, E, E}, {E, E, I}, {E, E, E},
   {E, RS, E}, {E, E, E}, {E, E, E}, {E, E, E}},
  // DataRTtoBC
  {{I, I, I}, {E, E, E}, {TS, E, E}, {E, E, I}, {E, E, DB},
   {E, E, E}, {E, I, E}, {E, E, E}, {E, E, E}},
  // DataRTtoRT
  {{I, I, I}, {TC, E, E}, {TS, E, E}, {E, E, I}, {E, E, DR},
   {E, E, E}, {E, E, E}, {E, RS, E}, {E, E, E}},
  // ModeNoData
  {{I, I, I}, {E, E, E}, {TS, E, E}, {E, E, E}, {E, E, I},
   {E, E, E}, {E, E, E}, {E, E, E}, {E, E, E}},
  // ModeRTtoBC
  {{I, I, I}, {E, E, E}, {TS, E, E}, {E, E, E}, {E, E, DB},
   {E, E, E}, {E, I, E}, {E, E, E}, {E, E, E}},
  // ModeBCtoRT
  {{I, I, I}, {BD, E, E}, {E, E, E}, {E, E, I}, {E, E, E},
   {E, RS, E}, {E, E, E}, {E, E, E}, {E, E, E}},
  // BcastDataBCtoRT and BcastModeBCtoRT
  {{I, I, I}, {BD, E, E}, {E, E, E}, {E, E, E}, {E, E, E},
   {E, I, E}, {E, E, E}, {E, E, E}, {E, E, E}},
  // BcastDataRTtoRT
  {{I, I, I}, {TC, E, E}, {TS, E, E}, {E, E, E}, {E, E, DR},
   {E, E, E}, {E, E, E}, {E, I, E}, {E, E, E}},
  // BcastModeNoData
  {{I, I, I}, {E, E, E}, {I, E, E}, {E, E, E}, {E, E, E},
   {E, E, E}, {E, E, E}, {E, E, E}, {E, E, E}},
};
// clang-format on

const uint8_t BlockOfType[TransferTypes] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 6};

const vorn_Mil1553BusSmState InitialStates[TransferTypes] = {
    RC, TC, RC, TC, TC, RC, RC, RC, TC, RC};

const char *const StateNames[BusStates] = {"Idle",
                                           "Receive Command",
                                           "Transmit Command",
                                           "Receive Status",
                                           "Transmit Status",
                                           "BC Transmit Data",
                                           "RT Transmit Data To BC",
                                           "RT Transmit Data To RT",
                                           "Error"};

const char *const TypeNames[TransferTypes + 1] = {
    "DataBCtoRT",      "DataRTtoBC",      "DataRTtoRT",      "ModeNoData",
    "ModeRTtoBC",      "ModeBCtoRT",      "BcastDataBCtoRT", "BcastDataRTtoRT",
    "BcastModeNoData", "BcastModeBCtoRT", "Unknown"};

} // namespace

extern "C" {

vorn_Mil1553BusSmState vorn_mil1553BusState(uint32_t transferType,
                                            uint32_t busState,
                                            uint32_t msgType) {
  if (transferType >= TransferTypes || busState >= BusStates ||
      msgType >= MsgTypes)
    return voBS_Error;
  return Blocks[BlockOfType[transferType]][busState][msgType];
}

vorn_Mil1553BusSmState vorn_mil1553InitialState(uint32_t transferType) {
  return transferType < TransferTypes ? InitialStates[transferType]
                                      : voBS_Error;
}

const char *vorn_mil1553BusStateName(uint32_t busState) {
  return busState < BusStates ? StateNames[busState] : "Unknown";
}

const char *vorn_mil1553TransferTypeName(uint32_t transferType) {
  return transferType < TransferTypes ? TypeNames[transferType]
                                      : TypeNames[TransferTypes];
}

} // extern "C"
