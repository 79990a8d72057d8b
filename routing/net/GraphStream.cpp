#include "routing/net/GraphStream.h"

#include <bit>
#include <cstdlib>
#include <utility>
#include <cstring>
#include <vector>

namespace korvel {

static_assert(std::endian::native == std::endian::little, "the stream is written in the host's byte order");

namespace {

constexpr uint32_t kChunkWords = 16384;
constexpr int64_t kNodeBytes32 = kDglNodeWords * 4;
constexpr int64_t kEdgeBytes32 = kDglEdgeWords * 4;
constexpr int64_t kWideFactor = sizeof(dglInt32_t) / 4;

template <class T>
T Swapped(T value) {
    if constexpr (sizeof(T) == 4) return T(__builtin_bswap32(uint32_t(value)));
    else if constexpr (sizeof(T) == 8) return T(__builtin_bswap64(uint64_t(value)));
    else return value;
}

// Narrows words to 32 bits in chunks and hands them to the writer.
class NarrowWriter {
public:
    explicit NarrowWriter(const GraphStreamWriter& write) : write_(write) { chunk_.reserve(kChunkWords); }

    bool Put(dglInt32_t word) {
        chunk_.push_back(uint32_t(int32_t(word)));
        return chunk_.size() < kChunkWords || Flush();
    }

    // Every byte is written, in as many calls as the writer needs.
    bool Flush() {
        const auto* bytes = reinterpret_cast<const uint8_t*>(chunk_.data());
        uint32_t left = uint32_t(chunk_.size() * 4);
        while (left > 0) {
            const int64_t done = write_(bytes, left);
            if (done <= 0 || done > left) return false;
            bytes += done;
            left -= uint32_t(done);
        }
        chunk_.clear();
        return true;
    }

private:
    const GraphStreamWriter& write_;
    std::vector<uint32_t> chunk_;
};

// Reads a buffer of 32-bit words completely, in chunks, handing each word
// (in host order) to `take` with its index; `take` answers false to stop.
template <class Take>
int ReadWords(const GraphStreamReader& read, int64_t words, bool swap, Take&& take) {
    std::vector<uint32_t> chunk(size_t(std::min<int64_t>(words, kChunkWords)));
    int64_t index = 0;
    while (index < words) {
        const uint32_t count = uint32_t(std::min<int64_t>(words - index, kChunkWords));
        auto* bytes = reinterpret_cast<uint8_t*>(chunk.data());
        uint32_t got = 0;
        while (got < count * 4) {
            const int64_t n = read(bytes + got, count * 4 - got);
            if (n <= 0 || n > count * 4 - got) return GraphStreamError::Read;
            got += uint32_t(n);
        }
        for (uint32_t k = 0; k < count; ++k) {
            const int32_t word = int32_t(swap ? Swapped(chunk[k]) : chunk[k]);
            if (!take(index + k, word)) return GraphStreamError::Damaged;
        }
        index += count;
    }
    return GraphStreamError::None;
}

struct MallocBuffer {
    dglByte_t* bytes = nullptr;
    ~MallocBuffer() { std::free(bytes); }
    dglByte_t* release() { return std::exchange(bytes, nullptr); }
};

}  // namespace

int WriteGraphStream(dglGraph_s* graph, const GraphStreamWriter& write) {
    if (graph->Version < 1 || graph->Version > 3) return GraphStreamError::BadVersion;
    auto put = [&](auto value) { return write(&value, sizeof value) == int64_t(sizeof value); };
    const bool headerWritten =
        put(uint8_t(graph->Version)) && put(uint8_t(1)) && put(int32_t(graph->NodeAttrSize)) &&
        put(int32_t(graph->EdgeAttrSize)) && put(int64_t(graph->nnCost)) && put(int32_t(graph->cNode)) &&
        put(int32_t(graph->cHead)) && put(int32_t(graph->cTail)) && put(int32_t(graph->cAlone)) &&
        put(int32_t(graph->cEdge)) && put(int32_t(graph->iNodeBuffer / kWideFactor)) &&
        put(int32_t(graph->iEdgeBuffer / kWideFactor));
    if (!headerWritten) return GraphStreamError::Write;

    NarrowWriter out(write);
    const auto* nodes = reinterpret_cast<const dglInt32_t*>(graph->pNodeBuffer);
    const int64_t nodeWords = graph->iNodeBuffer / int64_t(sizeof(dglInt32_t));
    for (int64_t i = 0; i < nodeWords; ++i) {
        const dglInt32_t word = nodes[i];
        if (!out.Put(i % kDglNodeWords == 2 ? word / kWideFactor : word)) return GraphStreamError::Write;
    }
    const auto* edges = reinterpret_cast<const dglInt32_t*>(graph->pEdgeBuffer);
    const int64_t edgeWords = graph->iEdgeBuffer / int64_t(sizeof(dglInt32_t));
    const int64_t recordWords = int64_t(graph->cEdge) * kDglEdgeWords;
    int64_t entriesLeft = 0;
    for (int64_t i = 0; i < edgeWords; ++i) {
        dglInt32_t word = edges[i];
        if (i < recordWords) {
            if (i % kDglEdgeWords < 2) word /= kWideFactor;
        } else if (entriesLeft > 0) {
            word /= kWideFactor;
            --entriesLeft;
        } else {
            entriesLeft = word;  // the count of the next edge set
        }
        if (!out.Put(word)) return GraphStreamError::Write;
    }
    return out.Flush() ? GraphStreamError::None : GraphStreamError::Write;
}

int ReadGraphStream(dglGraph_s* graph, const GraphStreamReader& read, int64_t bytesAvailable) {
    auto get = [&](auto& value) {
        if (read(&value, sizeof value) != int64_t(sizeof value)) return false;
        return true;
    };
    uint8_t version = 0;
    if (!get(version)) return GraphStreamError::Read;
    // Version 1 graphs lay their buffers out differently; this system never
    // wrote them, and only the version-2 layout can be checked.
    if (version < 2 || version > 3) return GraphStreamError::VersionNotSupported;
    uint8_t endian = 0;
    if (!get(endian)) return GraphStreamError::Read;
    const bool swap = endian == 2;
    auto fix = [swap](auto& value) {
        if (swap) value = Swapped(value);
    };
    int32_t nodeAttrSize = 0, edgeAttrSize = 0;
    if (!get(nodeAttrSize) || !get(edgeAttrSize)) return GraphStreamError::Read;
    fix(nodeAttrSize);
    fix(edgeAttrSize);
    if (nodeAttrSize != 0 || edgeAttrSize != 0) return GraphStreamError::VersionNotSupported;

    int64_t cost = 0;
    int32_t nodeCount = 0, headCount = 0, tailCount = 0, aloneCount = 0, edgeCount = 0, nodeBytes = 0,
            edgeBytes = 0;
    if (!get(cost) || !get(nodeCount) || !get(headCount) || !get(tailCount) || !get(aloneCount) ||
        !get(edgeCount) || !get(nodeBytes) || !get(edgeBytes))
        return GraphStreamError::Read;
    for (int32_t* v : {&nodeCount, &headCount, &tailCount, &aloneCount, &edgeCount, &nodeBytes, &edgeBytes}) fix(*v);
    fix(cost);

    // The sizes must describe the records they hold before anything is
    // allocated or read.
    const int64_t recordBytes = int64_t(edgeCount) * kEdgeBytes32;
    if (nodeCount < 0 || edgeCount < 0 || headCount < 0 || tailCount < 0 || aloneCount < 0 ||
        headCount > nodeCount || tailCount > nodeCount || aloneCount > nodeCount ||
        int64_t(nodeBytes) != int64_t(nodeCount) * kNodeBytes32 || edgeBytes < recordBytes || edgeBytes % 4 != 0)
        return GraphStreamError::Damaged;
    if (bytesAvailable >= 0 && int64_t(nodeBytes) + edgeBytes > bytesAvailable - kGraphStreamHeaderSize)
        return GraphStreamError::Read;

    MallocBuffer nodeBuffer, edgeBuffer;
    nodeBuffer.bytes = static_cast<dglByte_t*>(std::malloc(size_t(std::max<int64_t>(1, nodeBytes * kWideFactor))));
    edgeBuffer.bytes = static_cast<dglByte_t*>(std::malloc(size_t(std::max<int64_t>(1, edgeBytes * kWideFactor))));
    if (!nodeBuffer.bytes || !edgeBuffer.bytes) return GraphStreamError::MemoryExhausted;
    auto* nodes = reinterpret_cast<dglInt32_t*>(nodeBuffer.bytes);
    auto* edges = reinterpret_cast<dglInt32_t*>(edgeBuffer.bytes);

    // Nodes: ids strictly ascending (the library finds them by binary
    // search); edge-set offsets are checked once the sets are known.
    int64_t previousId = INT64_MIN;
    int result = ReadWords(read, nodeBytes / 4, swap, [&](int64_t i, int32_t word) {
        const int64_t field = i % kDglNodeWords;
        if (field == 0) {
            if (word <= previousId) return false;
            previousId = word;
        }
        nodes[i] = field == 2 ? dglInt32_t(word) * kWideFactor : dglInt32_t(word);
        return true;
    });
    if (result != GraphStreamError::None) return result;

    // Edges: records with node offsets on a node record, costs of 0 or more
    // and ids strictly ascending, then the sets, each a count and that many offsets of edge
    // records, in pairs (out, in) per node.
    const int64_t edgeWords = edgeBytes / 4;
    const int64_t recordWords = int64_t(edgeCount) * kDglEdgeWords;
    std::vector<bool> pairStart(size_t(edgeWords - recordWords), false);
    int64_t entriesLeft = 0;
    int64_t setCount = 0;
    previousId = INT64_MIN;
    result = ReadWords(read, edgeWords, swap, [&](int64_t i, int32_t word) {
        if (i < recordWords) {
            const int64_t field = i % kDglEdgeWords;
            if (field < 2) {
                if (word < 0 || word % kNodeBytes32 != 0 || word >= nodeBytes) return false;
                edges[i] = dglInt32_t(word) * kWideFactor;
                return true;
            }
            // A negative cost would keep the library's search relaxing a
            // cycle for ever.
            if (field == 3 && word < 0) return false;
            if (field == 4) {
                if (word <= previousId) return false;
                previousId = word;
            }
            edges[i] = word;
            return true;
        }
        if (entriesLeft > 0) {
            if (word < 0 || word % kEdgeBytes32 != 0 || word >= recordBytes) return false;
            edges[i] = dglInt32_t(word) * kWideFactor;
            --entriesLeft;
            return true;
        }
        if (word < 0 || word > edgeWords - i - 1) return false;
        if (setCount % 2 == 0) pairStart[size_t(i - recordWords)] = true;
        ++setCount;
        entriesLeft = word;
        edges[i] = word;
        return true;
    });
    if (result != GraphStreamError::None) return result;
    if (entriesLeft != 0 || setCount % 2 != 0) return GraphStreamError::Damaged;
    // Each node's sets: a pair of the sets read, whose edges leave the node
    // (out-set, the edge's head) and arrive at it (in-set, its tail). The
    // library's search fails part way, and leaks, on an edge filed under
    // another node.
    for (int64_t r = 0; r < nodeCount; ++r) {
        const int64_t offset = nodes[r * kDglNodeWords + 2] / kWideFactor;
        if (offset % 4 != 0 || offset < recordBytes || offset >= edgeBytes) return GraphStreamError::Damaged;
        if (!pairStart[size_t(offset / 4 - recordWords)]) return GraphStreamError::Damaged;
        const dglInt32_t nodeOffset = dglInt32_t(r * kNodeBytes32 * kWideFactor);
        int64_t word = offset / 4;
        for (int end = 0; end < 2; ++end) {
            const int64_t count = edges[word++];
            for (int64_t k = 0; k < count; ++k, ++word) {
                const int64_t edge = edges[word] / int64_t(sizeof(dglInt32_t));
                if (edges[edge + end] != nodeOffset) return GraphStreamError::Damaged;
            }
        }
    }

    SFlatCounts counts;
    counts.nodes = nodeCount;
    counts.heads = headCount;
    counts.tails = tailCount;
    counts.alone = aloneCount;
    counts.edges = edgeCount;
    counts.cost = cost;
    const int error = AdoptFlatBuffers(graph, version, nodeBuffer.release(), dglInt32_t(nodeBytes) * kWideFactor,
                                       edgeBuffer.release(), dglInt32_t(edgeBytes) * kWideFactor, counts);
    if (error != 0) return error;
    return GraphStreamError::None;
}

}  // namespace korvel
