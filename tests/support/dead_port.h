#pragma once

// A port of 127.0.0.1 on which nothing listens, and nothing will while the test process runs: a
// socket of this process stays bound to it without ever listening, so a connection there is
// refused at once, and the port is never handed to another server meanwhile (the servers of the
// tests running beside this one take ports the kernel picks, and a port merely found free and
// let go may be the next one picked, which would answer in its place).
int DeadPort();
