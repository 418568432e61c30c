// The sample world written once for a test program and copied into each test's folder: writing it takes most of
// a run test's time, and every test of a program gets the same bytes.
#pragma once

#include <filesystem>
#include <string>

// Fills the folder with the sample world's files: the copy the build wrote when there is one. Otherwise processes
// of the same test program share one written copy in the temporary folder, keyed by the program's file, so a
// rebuilt program writes its own.
bool SampleWorldCache_Fill(const std::filesystem::path& dir, std::string* error);
