// relvo7-registers(7) against the tables and the decoding the programs use:
// each measurement row's code, unit, divider, register and transformer
// factor, each alarm bit's code and value register, the temperature bands.
// The page is read from its source, so a change on either side that the
// other does not follow fails here.
#include "Decoding.h"
#include "RelayDecoder.h"
#include "relvo7link.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;

std::string utf8(const char16_t* text) { return QString::fromUtf16(text).toStdString(); }

// The troff escapes the page's tables use, as plain text; "\(em" marks an empty cell.
std::string plain(std::string cell)
{
    const std::vector<std::pair<std::string, std::string>> escapes = {
        {"\\(em", ""}, {"\\(en", "\xE2\x80\x93"}, {"\\(mu", "\xC3\x97"}, {"\\~", " "}, {"\\-", "-"}, {"\\e", "\\"}};
    for (const auto& [escape, text] : escapes)
        for (size_t at; (at = cell.find(escape)) != std::string::npos;)
            cell.replace(at, escape.size(), text);
    return cell;
}

// The rows of the table that follows the comment `.\" table: NAME`, below its
// rule line; a cell written as a text block (T{ ... T}) is one cell.
std::vector<Row> pageTable(const std::string& name)
{
    std::ifstream page(RELVO7_REGISTER_PAGE);
    std::string line;
    while (std::getline(page, line) && line != ".\\\" table: " + name) {}
    while (std::getline(page, line) && line != "_") {}
    std::vector<Row> rows;
    while (std::getline(page, line) && line != ".TE") {
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "T{") == 0) { // a text block: the lines up to T}
            line.erase(line.size() - 2);
            std::string text, more;
            while (std::getline(page, more) && more != "T}") text += (text.empty() ? "" : " ") + more;
            line += text;
        }
        Row row;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ';');)
            row.push_back(plain(cell));
        rows.push_back(row);
    }
    return rows;
}

// "123" or "133–134": the first register of a row's source.
int firstRegister(const std::string& cell) { return std::stoi(cell); }
bool singleRegister(const std::string& cell) { return cell.find_first_not_of("0123456789") == std::string::npos; }

// Every block a relay of `version` answers, each register holding 1000 + its
// address, decoded one block after the other; `seen` records after which
// block each row first became known.
relvo7::exporter::RelayReading decodeAll(uint32_t version, std::map<int, int>* seen = nullptr)
{
    relvo7::exporter::RelayDecoder decoder(version);
    for (const auto& block : decoder.blocks()) {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < block.count; ++k) {
            const int value = 1000 + block.first + k;
            bytes.push_back(uint8_t(value >> 8));
            bytes.push_back(uint8_t(value & 0xFF));
        }
        decoder.decode(block, bytes.data());
        for (int row = 0; seen && row < RELVO7_MEASURE_INFO_COUNT; ++row)
            if (decoder.reading().has(row) && !seen->count(row)) (*seen)[row] = block.first;
    }
    return decoder.reading();
}

TEST(RegisterPage, MeasurementRowsAreTheLibrarysTableAndTheDecoding)
{
    const auto rows = pageTable("measurements");
    ASSERT_EQ(rows.size(), size_t(RELVO7_MEASURE_INFO_COUNT));
    std::map<int, int> seen;
    const auto plainRead = decodeAll(14, &seen); // before version 15 the transformer factor is 1
    const auto withCt = decodeAll(15);           // tPt 1150 (external), tnt 1151 > 100: factor 10
    relvo7::exporter::RelayDecoder v15(15);
    for (int r = 0; r < RELVO7_MEASURE_INFO_COUNT; ++r) {
        const Row& row = rows[size_t(r)];
        ASSERT_EQ(row.size(), 7u) << "row " << r;
        const auto& info = dll_nMeasureInfo[r];
        EXPECT_EQ(row[1], std::to_string(r));
        EXPECT_EQ(row[2], utf8(info.pszCode)) << "row " << r;
        EXPECT_EQ(row[3], utf8(info.pszUnit)) << "row " << r;
        EXPECT_EQ(row[4], std::to_string(info.nDivider)) << "row " << r;
        // The row becomes known with the block that holds its (first) register.
        const int first = firstRegister(row[0]);
        ASSERT_TRUE(seen.count(r)) << "row " << r << " is never read";
        const auto& blocks = v15.blocks();
        const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.first == seen[r]; });
        EXPECT_TRUE(first >= block->first && first < block->first + block->count)
            << "row " << r << ": the page says register " << row[0] << ", the decoding reads it from block "
            << block->first;
        if (singleRegister(row[0])) {
            EXPECT_EQ(plainRead.values[size_t(r)], 1000 + first) << "row " << r;
            const int factor = row[5] == "yes" ? 10 : 1;
            EXPECT_EQ(withCt.values[size_t(r)], factor * (1000 + first)) << "row " << r << " times the CT factor";
        }
    }
    // Before version 13 the power factors are not there and the powers stay unknown.
    std::map<int, int> old;
    decodeAll(12, &old);
    for (int r = 34; r < RELVO7_MEASURE_INFO_COUNT; ++r) EXPECT_FALSE(old.count(r)) << "row " << r;
}

TEST(RegisterPage, AlarmBitsAreTheLibrarysTable)
{
    const auto rows = pageTable("alarms");
    ASSERT_EQ(rows.size(), size_t(RELVO7_ERR_INFO_COUNT));
    for (int bit = 0; bit < RELVO7_ERR_INFO_COUNT; ++bit) {
        const Row& row = rows[size_t(bit)];
        ASSERT_EQ(row.size(), 7u) << "bit " << bit;
        const auto& info = dll_nErrInfo[bit];
        EXPECT_EQ(row[0], std::to_string(bit));
        EXPECT_EQ(row[1], utf8(info.pszCode)) << "bit " << bit;
        EXPECT_EQ(row[2], info.nValueAdr ? std::to_string(info.nValueAdr) : "") << "bit " << bit;
        EXPECT_EQ(row[3], utf8(info.pszUnit)) << "bit " << bit;
        EXPECT_EQ(row[4], std::to_string(info.nDivider)) << "bit " << bit;
        EXPECT_EQ(row[5] == "yes", relvo7::panel::alarmValueTakesCt(bit)) << "bit " << bit;
    }
}

TEST(RegisterPage, TemperatureBandsAreTheDecoding)
{
    const auto rows = pageTable("temperatures");
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i + 1 < rows.size(); ++i) { // the last row is "any other"
        const Row& row = rows[i];
        ASSERT_EQ(row.size(), 4u);
        const int low = std::stoi(row[0]);
        const int high = std::stoi(row[0].substr(row[0].find("\xE2\x80\x93") + 3));
        const std::string text = row[3].substr(row[3].find('"') + 1, row[3].rfind('"') - row[3].find('"') - 1);
        for (int sensor : {1, 2}) {
            const std::string stored = row[size_t(sensor)];
            for (int raw : {low, high}) {
                const auto t = relvo7::panel::decodeTemperature(uint16_t(raw), sensor, false);
                EXPECT_EQ(std::to_string(t.stored), stored) << raw << ", sensor " << sensor;
                EXPECT_EQ(t.text, text) << raw;
            }
            for (int raw : {low - 1, high + 1}) // just outside: degrees
                EXPECT_EQ(relvo7::panel::decodeTemperature(uint16_t(raw), sensor, false).stored, raw);
        }
    }
}

} // namespace
