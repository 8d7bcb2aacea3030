/* The sample on-board program: walks the link of the first GRSPW2 through
 * its states with the link-control bits, checking the state the controller
 * reports after each step, then starts the link, sets up one transmit
 * descriptor and sends one 12-byte packet. */
#include <rtems.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* Lays structs over the controller's memory-mapped registers and drives them from a single task.
   Link steps are read-modify-write on Ctrl, so bits set by one step carry into the next. A state
   that differs from the expected one is printed as an error and the run goes on. For the packet,
   the table addresses go to the DMA channel first, the descriptor is filled in RAM next, and
   transmission is enabled last. */
typedef struct {
  volatile unsigned int Ctrl;
  volatile unsigned int RxMaxLen;
  volatile unsigned int TxDesc;
  volatile unsigned int RxDesc;
  volatile unsigned int Addr;
  /* Pads a channel to 8 words, so Dma[1] starts 0x20 bytes after Dma[0]. */
  volatile unsigned int Padding[3];
} grspw2_dma_t;

typedef struct {
  volatile unsigned int Ctrl;
  volatile unsigned int Status;
  volatile unsigned int DefAddr;
  volatile unsigned int ClockDiv;
  volatile unsigned int DestKey;
  volatile unsigned int TimeCode;
  /* Puts Dma at offset 0x20; Dma[1].TxDesc is then at 0x20 + 0x20 + 8 = 0x48. */
  volatile unsigned int Padding0[2];
  grspw2_dma_t Dma[4];
} grspw2_dev_t;

typedef struct {
  volatile unsigned int PacketInfo;
  volatile unsigned int PacketAddress;
} grspw2_rxdma_desc_t;

typedef struct {
  volatile unsigned int PacketInfo;
  volatile unsigned int HeaderAddr;
  volatile unsigned int DataLen;
  volatile unsigned int DataAddr;
} grspw2_txdma_desc_t;

#define CTRL_LINK_DISABLE 0x1u
#define CTRL_LINK_START 0x2u
#define CTRL_AUTOSTART 0x4u
#define DMA_CTRL_TX_ENABLE 0x1u
#define TXDESC_ENABLE 0x1000u

#define STATE_READY 2
#define STATE_RUN 5

/* Both tables are exactly 1024 bytes (128 * 8 and 64 * 16), so each fills one aligned block. */
static grspw2_rxdma_desc_t rx_descs[128] __attribute__((aligned(1024)));
static grspw2_txdma_desc_t tx_descs[64] __attribute__((aligned(1024)));

static grspw2_dev_t *grspw2_1;
static grspw2_dev_t *grspw2_2;
static grspw2_dev_t *grspw2_3;
static grspw2_dev_t *grspw2_4;

/* Indexed by the state code, so the order must agree with STATE_READY and STATE_RUN. */
static const char *const linkStateNames[] = {
    "ErrorReset", "ErrorWait", "Ready", "Started", "Connecting", "Run"};

/* The three-bit field can also give 6 or 7, which lie past the table. */
static const char *LinkStateName(unsigned int link_state) {
  if (link_state > 5)
    return "Unknown";
  return linkStateNames[link_state];
}

static unsigned int LinkState(grspw2_dev_t *dev) {
  /* The state is in bits 21 to 23: a Status of 0x00A00000 gives 5, Run. */
  return (dev->Status >> 21) & 7;
}

static void PrintLinkState(grspw2_dev_t *dev) {
  printf("OBSW: Link state: %s\n", LinkStateName(LinkState(dev)));
}

static void AssertState(grspw2_dev_t *dev, unsigned int state) {
  /* One read serves both the comparison and the message; nothing polls, so the state must already
     be reached. */
  unsigned int actual = LinkState(dev);
  if (actual != state)
    printf("[ERROR] Expected state: %s, actual: %s\n", LinkStateName(state),
           LinkStateName(actual));
}

/* Expects the link in Ready on entry and returns with disable clear and both start bits set. */
static void TestStates(grspw2_dev_t *dev) {
  puts("Set link disable, auto start and link start => Rmain Ready.");
  AssertState(dev, STATE_READY);
  /* Disable goes in before the start bits, so that setting them cannot start the link. */
  dev->Ctrl |= CTRL_LINK_DISABLE;
  dev->Ctrl |= CTRL_LINK_START | CTRL_AUTOSTART;
  AssertState(dev, STATE_READY);

  puts("Unset link disable (auto start and link start = 1) => Go run.");
  /* The start bits are still set, so clearing disable is enough to reach Run. */
  dev->Ctrl &= ~CTRL_LINK_DISABLE;
  AssertState(dev, STATE_RUN);

  puts("Set link disable => Go ready.");
  dev->Ctrl |= CTRL_LINK_DISABLE;
  AssertState(dev, STATE_READY);

  puts("Set link start => Stay Ready");
  /* This bit is still set from the first step; disable must go on holding the link in Ready. */
  dev->Ctrl |= CTRL_LINK_START;
  AssertState(dev, STATE_READY);

  puts("Unset link disable => Go Run");
  dev->Ctrl &= ~CTRL_LINK_DISABLE;
  AssertState(dev, STATE_RUN);
}

rtems_task Init(rtems_task_argument argument) {
  (void)argument;
  grspw2_1 = (grspw2_dev_t *)0x80000A00;
  grspw2_2 = (grspw2_dev_t *)0x80000B00;
  grspw2_3 = (grspw2_dev_t *)0x80000C00;
  grspw2_4 = (grspw2_dev_t *)0x80000D00;
  (void)grspw2_2;
  (void)grspw2_3;
  (void)grspw2_4;

  puts("OBSW: Link enable/disable");
  TestStates(grspw2_1);
  PrintLinkState(grspw2_1);
  puts("=================================================================== ");

  puts("OBSW: Starting link");
  grspw2_1->Ctrl &= ~CTRL_LINK_DISABLE;
  grspw2_1->Ctrl |= CTRL_LINK_START | CTRL_AUTOSTART;
  AssertState(grspw2_1, STATE_RUN);

  puts("OBSW: Sending a SpaceWire message through Grspw2 (1)");
  grspw2_1->Dma[0].TxDesc = (unsigned int)tx_descs;
  grspw2_1->Dma[0].RxDesc = (unsigned int)rx_descs;
  printf("OBSW: Tx descriptors at: 0x%x\n", (unsigned int)tx_descs);
  printf("OBSW: Rx descriptors at: 0x%x\n", (unsigned int)rx_descs);

  /* The 11 letters and the terminating zero make 12 bytes, and sizeof sends them all. */
  char message[12] = "hello world";
  tx_descs[0].PacketInfo = TXDESC_ENABLE;
  tx_descs[0].HeaderAddr = 0;
  tx_descs[0].DataLen = sizeof message;
  tx_descs[0].DataAddr = (unsigned int)message;

  /* Read back from the registers, for comparison with the table addresses printed above. */
  printf("OBSW: Tx descriptors at: 0x%x\n", grspw2_1->Dma[0].TxDesc);
  printf("OBSW: Rx descriptors at: 0x%x\n", grspw2_1->Dma[0].RxDesc);

  printf("OBSW: Descriptor.Ctrl:  %d\n", tx_descs[0].PacketInfo);
  printf("OBSW: Descriptor.HeaderAddr:  %d\n", tx_descs[0].HeaderAddr);
  printf("OBSW: Descriptor.DataLen:  %d\n", tx_descs[0].DataLen);
  printf("OBSW: Descriptor.DataAddr: 0x%x\n", tx_descs[0].DataAddr);

  /* The controller reads the message from memory: it must be there. */
  __asm__ __volatile__("" : : "r"(message) : "memory");
  /* A plain assignment: only transmission is enabled, after all four descriptor words are written. */
  grspw2_1->Dma[0].Ctrl = DMA_CTRL_TX_ENABLE;

  /* Also keeps Init's stack, which holds the message, in use while the controller reads it. */
  sleep(1);
  puts("OBSW: Send complete");
  exit(0);
}

#define CONFIGURE_APPLICATION_NEEDS_CONSOLE_DRIVER
#define CONFIGURE_APPLICATION_NEEDS_CLOCK_DRIVER
/* 10 ms per tick, so a timeslice of 50 ticks is 500 ms. */
#define CONFIGURE_MICROSECONDS_PER_TICK 10000
#define CONFIGURE_TICKS_PER_TIMESLICE 50
#define CONFIGURE_MAXIMUM_TASKS 4
#define CONFIGURE_MAXIMUM_SEMAPHORES 38
#define CONFIGURE_RTEMS_INIT_TASKS_TABLE
#define CONFIGURE_INIT_TASK_NAME rtems_build_name('U', 'I', '1', ' ')
#define CONFIGURE_INIT_TASK_STACK_SIZE 4096
#define CONFIGURE_INIT_TASK_PRIORITY 1
#define CONFIGURE_INIT_TASK_ATTRIBUTES RTEMS_DEFAULT_ATTRIBUTES
#define CONFIGURE_INIT_TASK_INITIAL_MODES RTEMS_NO_PREEMPT
#define CONFIGURE_INIT_TASK_ENTRY_POINT Init
/* With the shim's confdefs.h this name is never expanded, so it needs no declaration there. */
#define CONFIGURE_IDLE_TASK_BODY bsp_idle_thread
#define CONFIGURE_IDLE_TASK_STACK_SIZE 4096
#define CONFIGURE_INTERRUPT_STACK_SIZE 4096
#define CONFIGURE_EXECUTIVE_RAM_SIZE 76432
#define CONFIGURE_INIT
#include <rtems/confdefs.h>
