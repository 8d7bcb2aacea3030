/* The exchange of the two-node Ethernet test: four datagrams, each one
 * reported, or, built with ROUNDS defined, ROUNDS of them and the total
 * alone. */
#ifndef ROUNDS_H
#define ROUNDS_H

#ifndef ROUNDS
#define ROUNDS 4
#define VERBOSE 1
#else
#define VERBOSE 0
#endif

#endif
