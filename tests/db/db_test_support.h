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
