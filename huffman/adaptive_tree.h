// The adaptive Huffman trees of -lh1- and -lh2-: their internal operations,
// open to the tests. The decoders themselves are declared in huffman_tables.h.
//
// Both trees live in the AdaptiveTree arrays of the context's buffers
// (nodeChild, nodeParent, symbolLeaf, nodeFreq). The code tree takes nodes
// 0 .. 2 * symbolCount - 2 with its root at node 0; the -lh2- position tree
// takes nodes 628 .. lastPosNode with its root at node 628. Within a tree a
// lower node number never has a smaller frequency, so the nodes of equal
// frequency form a run of consecutive numbers.
#pragma once

#include <cstdint>

#include "filter/filter_context.h"

inline constexpr int32_t kCodeRoot = 0;
inline constexpr int32_t kPosRoot = 628;            // 2 x 314: the first node above any code tree
inline constexpr uint16_t kPosLeafBase = 314;       // position symbol p has its leaf at symbolLeaf[314 + p]
inline constexpr uint32_t kPosLeafSpacing = 64;     // one more position leaf per 64 bytes of output
inline constexpr uint32_t kNoMorePosLeaves = 0xFFFFFFFFu;
inline constexpr uint32_t kMaxPosLimit = 8192;      // 128 position symbols: the tree ends below node 884
inline constexpr uint16_t kRebuildFrequency = 0x8000;
inline constexpr uint16_t kPosRootFrequency = 0xFFFF;
inline constexpr uint32_t kNoEscapeSymbol = 512;

// The symbol of a leaf value (~symbol).
inline uint16_t LeafSymbol(int32_t value) { return static_cast<uint16_t>(~value); }

// Resets the code tree of symbolCount leaves.
void StartAdaptive(FilterContext& context);
// Resets the -lh2- position tree to its single leaf, position symbol 0.
void StartAdaptivePos(FilterContext& context);
// Counts one more occurrence of a code symbol (halving the tree first when
// its root has reached 0x8000).
void UpdateCode(uint16_t symbol, FilterContext& context);
// Counts one more occurrence of a position symbol.
void UpdatePos(uint16_t positionSymbol, FilterContext& context);
// Counts node p (moving it to the front of its run first) and returns the
// number of the parent of the node that now holds p's subtree.
int32_t PromoteAndCount(int32_t p, FilterContext& context);
// Halves the leaf frequencies of nodes first .. end - 1 and rebuilds that tree.
void RebuildTree(int32_t first, int32_t end, FilterContext& context);
// Splits the highest position node into the old leaf and a new leaf for
// positionSymbol, and counts the new leaf once.
void AddPosLeaf(uint16_t positionSymbol, FilterContext& context);
