// The squeeze encoder the disc generator needs to make squeezed archive
// entries: run-length escape 0x90, then a static Huffman code over the
// symbols, written in the layout the installer's decompressor reads.
#ifndef DISC_SQUEEZE_H
#define DISC_SQUEEZE_H

#include <string>
#include <vector>

// The squeezed form of `data`, carrying `storedName` as its file name.
std::vector<unsigned char> Squeeze(const std::vector<unsigned char>& data,
                                   const std::string& storedName);

#endif
