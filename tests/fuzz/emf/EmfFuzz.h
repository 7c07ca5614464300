#pragma once

// One fuzz step for the page reader and player: the bytes are walked, their text records
// read and the page played onto a small image; picture bytes are decoded too. Shared by the
// libFuzzer target and the deterministic smoke test. Needs a QGuiApplication for text.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <random>

void fuzzMetafile(const std::uint8_t *data, std::size_t size);

// A deterministic mutation of a valid page: byte flips, 32-bit field overwrites with
// boundary values, cuts and duplicated ranges.
QByteArray mutateMetafile(const QByteArray &page, std::mt19937 &random);
