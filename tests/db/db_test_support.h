#pragma once
#include <string>
#include <vector>

// Databases for the tests, made and inspected with the sqlite3 tool, apart from the layer
// under test.

// The sqlite3 tool on a database file with the given arguments; its standard output. Fails
// the current test when the tool fails.
std::string Sqlite(const std::string& database, const std::vector<std::string>& args);
// Runs SQL (one or more statements) on a database file, creating it when missing; the output.
std::string SqliteExec(const std::string& database, const std::string& sql);
// Builds a database file from an SQL file of tests/db/fixtures/ or schema/ ("qv.sql" ...).
void BuildFromFixture(const std::string& database, const std::string& fixture);
void BuildFromSchema(const std::string& database, const std::string& schemaFile);

// Controls for what SQLite does with the files beside a database when nothing looks at them
// first: the statement run through the real driver on a connection of its own, connected
// through the same connection template without Database::Open's look. "" when it ran, else the
// driver's "[%d] %s".
std::string RunBehindTheLook(const std::string& database, const std::string& sql);

// A transaction across two databases (`aux` attached to `main`, a row written into each) cut by
// a kill at its commit point, made by SQLite itself in a process of its own: SQLite has written
// its super-journal and ended both journals with the record naming it, and the process ends as
// SQLite goes to delete the super-journal. Both journals stay hot with their records, the
// super-journal beside `main`. False when the process did not end there.
bool CutCommitAcrossDatabases(const std::string& main, const std::string& aux);
