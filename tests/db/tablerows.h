#pragma once

#include <QString>

#include <map>
#include <string>
#include <vector>

// Whole tables as text, for tests that compare a database with another or with a literal table.
namespace rivola::test {

// The rows of a table in key order (append order without a key), each a list of cells in column
// order: "-" for null, an integer in decimal, a float in the shortest text that reads back as the
// same double, a text in single quotes.
using TableRows = std::vector<std::vector<std::string>>;
// Table name -> rows, for each of the four tables that exists.
using DatabaseRows = std::map<std::string, TableRows>;

DatabaseRows ReadAllRows(const QString& location);

// Appends the rows to a table that exists, in one transaction.
void WriteRows(const QString& location, const QString& table, const TableRows& rows);

// A database of every column kind and edge value: invented cases with half-width katakana,
// nulls, the ends of each integer range, floats that are no short binary fractions, 300 history
// rows of one case, two PCs and two settings rows.
const DatabaseRows& SampleRows();

// Makes the four tables in a new database (a folder, made when missing, or a server's address)
// and fills them with rows.
void WriteDatabase(const QString& location, const DatabaseRows& rows);

} // namespace rivola::test
