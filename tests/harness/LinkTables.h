// Every table of function pointers by which one folder calls into another (the engine's service tables and the
// game's link tables), slot by slot, so tests can name the empty ones and check that fakes were put back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LinkSlot
{
    const char* name;
    size_t offset;
};

struct LinkTable
{
    const char* name;
    void* address;
    size_t size;
    std::vector<LinkSlot> slots;
};

const std::vector<LinkTable>& LinkTables();

// "gKivLinks.fartCloud" for every slot that holds no function.
std::vector<std::string> LinkTables_EmptySlots();

// The bytes of every table, to compare with and to put back.
using LinkSnapshot = std::vector<std::vector<uint8_t>>;
LinkSnapshot LinkTables_Snapshot();
// The slots whose function differs from the snapshot's.
std::vector<std::string> LinkTables_ChangedSince(const LinkSnapshot& snapshot);
void LinkTables_Restore(const LinkSnapshot& snapshot);

// Puts every table back as it was when the guard was made: a fixture that swaps in fakes holds one.
class LinkTablesGuard
{
public:
    LinkTablesGuard() : saved_(LinkTables_Snapshot()) {}
    ~LinkTablesGuard() { LinkTables_Restore(saved_); }
    LinkTablesGuard(const LinkTablesGuard&) = delete;
    LinkTablesGuard& operator=(const LinkTablesGuard&) = delete;

private:
    LinkSnapshot saved_;
};
