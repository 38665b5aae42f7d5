/*
 * A client of NCSA Mosaic's Common Client Interface: a line protocol on a
 * TCP connection to the browser. The browser greets each connection with a
 * reply line; requests are lines ending in CR LF; a reply line begins with
 * a three-digit code, 2xx meaning success.
 *
 * Every wait on the browser (connecting, its greeting, a reply, a write it
 * does not take) ends at the kit's time limit.
 */
#ifndef NETLACE_MCCI_H
#define NETLACE_MCCI_H

#include <stddef.h>

typedef struct MCCIConnection *MCCIPort;

/* Called with the connection and its data when MCCIDisconnect closes it. */
typedef void (*MCCIDisconnectProc)(MCCIPort port, void *data);

/* Results of the requests. */
enum {
  MCCI_OK = 0,
  MCCI_FAIL = 1,          /* a write failed, or no connection to release */
  MCCI_OUTOFMEMORY = 2,
  MCCI_REQUEST_FAIL = 3,  /* the browser answered with a code other than 2xx */
  MCCI_NOTCONNECTED = 4   /* not connected, or no reply came */
};

/* Where the browser shows what it is asked to open. */
enum { MCCI_OUTPUT_CURRENT = 101 };
/* The usual value of MCCINBGet's fourth argument; no value changes the
   request. */
enum { MCCI_DEFAULT = 110 };

#define MCCI_DEFAULT_TIME_LIMIT 10000 /* milliseconds */

/* Makes the kit ready; the time limit goes back to its default. May be
   called any number of times. */
void MCCIInitialize(void);
void MCCISetTimeLimit(int milliseconds);

/* Opens a connection and reads the browser's greeting; none when the host
   is unknown, nothing answers, the greeting does not come in time or is
   not a success. */
MCCIPort MCCIConnect(const char *host, int port, MCCIDisconnectProc callback, void *data);

/* Non-zero while connected: the browser has not closed its end and no
   write has failed. */
int MCCIIsConnected(MCCIPort port);

/* Asks the browser to open url; does not wait for an answer. extra must be
   none. */
int MCCINBGet(MCCIPort port, const char *url, int output, int flags, const char *extra);

/* Posts length bytes of data of the content type to url and reads the
   browser's one reply. */
int MCCIPost(MCCIPort port, const char *url, const char *contentType, const char *data,
             size_t length, int output);

/* Closes the connection and releases it, in every case: MCCI_OK after
   closing a live one (its callback runs first), MCCI_NOTCONNECTED for one
   the browser had already closed, MCCI_FAIL for none. */
int MCCIDisconnect(MCCIPort port);

#endif
