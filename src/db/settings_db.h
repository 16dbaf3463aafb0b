#pragma once
#include <string>

#include "db/database.h"

// What the data-access functions of the settings database (QVST.mdb) share. Each of them
// holds g_csSettingsDb around its whole call, so nothing below interleaves with another
// writer on the connection.

// The settings connection the main window published; until it did, a closed one, whose
// statements fail like those of a connection that never opened.
Database& SettingsDb();

// The id SQLite gave the row that the last INSERT on db added. A writer takes the id of the
// row it has just inserted from here: no column of these tables identifies a row by itself
// (two stores may share a name, two printers of a store a port). Throws DbError.
int LastInsertId(Database& db);

// "YYYY-MM-DD HH:MM:SS.mmm" of the clock in use: the milliseconds keep rows inserted within
// one second in the order they were made.
std::string CreateDateTimeText();
