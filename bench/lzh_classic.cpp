/*
 * Encodes and decodes one LZH chunk: LZSS over a 4096-byte ring, an adaptive Huffman code for
 * literals and match lengths, and a fixed prefix code for the upper bits of each match distance.
 * All state is global. The two entry points at the end point the input and output globals at the
 * caller's buffers, reset the bit window, and run Encode or Decode. Encode keeps binary search
 * trees over the ring (InsertNode, DeleteNode) to find the longest earlier match. Both directions
 * call update after each symbol, so encoder and decoder grow the same Huffman tree in the same
 * order.
 */
#include "lzh_classic.h"

#include <cstring>

namespace kinovaly::classic {

namespace {

// The coder's constants under their classic names: ring size, longest match, and the
// shortest match less one.
constexpr int N = 4096;
constexpr int F = 60;
constexpr int THRESHOLD = 2;
constexpr int NIL = N;                      // no node in the match trees
// 314 symbols: 0 to 255 are literals, 256 to 313 are match lengths; symbol c stands for c - 253
// bytes, so 256 is 3 bytes and 313 is 60.
constexpr int N_CHAR = 256 - THRESHOLD + F; // symbols: literals and match lengths
// 627 nodes: 314 leaves and 313 inner nodes, kept in ascending order of weight, so the root, the
// heaviest, is last at R = 626.
constexpr int T = N_CHAR * 2 - 1;           // nodes of the Huffman tree
constexpr int R = T - 1;                    // its root
// Checked before each update, so the root's weight, the total of all leaves, never passes 32768.
constexpr int MAX_FREQ = 0x8000;            // the root weight that rebuilds the tree
// GetC returns this past the input; Encode's loops stop on it, and the bit readers turn it into 0
// bits.
constexpr int EOF_ = -1;

// The upper 6 bits of a position: their code (left-aligned in a byte) and its length, for
// the encoder; for the decoder, the upper bits and the length of the code by its first byte.
const std::uint8_t p_len[64] = {
    0x03, 0x04, 0x04, 0x04, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x06, 0x06, 0x06, 0x06,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
};

const std::uint8_t p_code[64] = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90, 0x94, 0x98, 0x9C,
    0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2, 0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE,
    0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC, 0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

const std::uint8_t d_code[256] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02,
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B,
    0x0C, 0x0C, 0x0C, 0x0C, 0x0D, 0x0D, 0x0D, 0x0D, 0x0E, 0x0E, 0x0E, 0x0E, 0x0F, 0x0F, 0x0F, 0x0F,
    0x10, 0x10, 0x10, 0x10, 0x11, 0x11, 0x11, 0x11, 0x12, 0x12, 0x12, 0x12, 0x13, 0x13, 0x13, 0x13,
    0x14, 0x14, 0x14, 0x14, 0x15, 0x15, 0x15, 0x15, 0x16, 0x16, 0x16, 0x16, 0x17, 0x17, 0x17, 0x17,
    0x18, 0x18, 0x19, 0x19, 0x1A, 0x1A, 0x1B, 0x1B, 0x1C, 0x1C, 0x1D, 0x1D, 0x1E, 0x1E, 0x1F, 0x1F,
    0x20, 0x20, 0x21, 0x21, 0x22, 0x22, 0x23, 0x23, 0x24, 0x24, 0x25, 0x25, 0x26, 0x26, 0x27, 0x27,
    0x28, 0x28, 0x29, 0x29, 0x2A, 0x2A, 0x2B, 0x2B, 0x2C, 0x2C, 0x2D, 0x2D, 0x2E, 0x2E, 0x2F, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
};

const std::uint8_t d_len[256] = {
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
};

// The ring buffer, with a copy of its first F - 1 bytes behind its end for the encoder's
// comparisons; shared by the encoder and the decoder.
std::uint8_t text_buf[N + F - 1];

// The encoder's match trees and its longest match.
int match_position, match_length, lson[N + 1], rson[N + 257], dad[N + 1];

// The Huffman tree: weights, parents (and from T on, the leaf of each symbol), children.
unsigned freq[T + 1];
// Entries below T hold each node's parent; entry c + T holds the node of symbol c's leaf.
int prnt[T + N_CHAR];
// For an inner node, its first child (the second is son + 1); for a leaf, its symbol plus T, so a
// value of T or more marks a leaf.
int son[T];

// Input and output in place of the files.
const std::uint8_t* in_data;
// in_pos can pass in_size, since GetC counts reads past the end.
std::size_t in_size, in_pos;
std::uint8_t* out_data;
std::size_t out_pos;
// Used only by the encoder's PutC; the decoder writes through out_data.
std::vector<std::uint8_t>* out_vector;

int GetC() {
  if (in_pos < in_size) {
    return in_data[in_pos++];
  }
  ++in_pos; // counts the bytes read past the end, for the decoder's bit count
  return EOF_;
}

// The decoder's bit window: the next unread bit is bit 15 of getbuf, and getlen counts the bits
// held.
unsigned getbuf;
std::uint8_t getlen;
// The encoder's pending bits, left-aligned at bit 15, putlen of them, always fewer than 8 between
// calls.
unsigned putbuf;
std::uint8_t putlen;

/********** LZSS match trees **********/

void InitTree() {
  int i;
  // Nodes N + 1 to N + 256 are the roots, one tree per first byte; clearing them and marking every
  // ring position as in no tree (dad NIL) starts with nothing indexed.
  for (i = N + 1; i <= N + 256; i++) {
    rson[i] = NIL;
  }
  for (i = 0; i < N; i++) {
    dad[i] = NIL;
  }
}

// Adds the F bytes at ring position r to the tree of their first byte and, on the way down, leaves
// in match_length and match_position the longest string met that agrees for more than THRESHOLD
// bytes, the nearest one among equal lengths. On a full match of F bytes, r takes p's place, so
// the tree holds the newer copy of an identical string.
void InsertNode(int r) {
  int i, p, cmp;
  std::uint8_t* key;
  unsigned c;

  cmp = 1;
  key = &text_buf[r];
  // The search starts at the root with cmp = 1, which steps to its right child, the only one a
  // root uses.
  p = N + 1 + key[0];
  rson[r] = lson[r] = NIL;
  match_length = 0;
  for (;;) {
    if (cmp >= 0) {
      if (rson[p] != NIL) {
        p = rson[p];
      } else {
        rson[p] = r;
        dad[r] = p;
        return;
      }
    } else {
      if (lson[p] != NIL) {
        p = lson[p];
      } else {
        lson[p] = r;
        dad[r] = p;
        return;
      }
    }
    // The first byte is equal within one tree, so comparing starts at the second; i ends at F when
    // all F bytes agree.
    for (i = 1; i < F; i++) {
      if ((cmp = key[i] - text_buf[p + i]) != 0) {
        break;
      }
    }
    if (i > THRESHOLD) {
      if (i > match_length) {
        // The distance back from r to p, less one, as Decode expects it: r = 100, p = 40 gives 59,
        // and Decode finds (100 - 59 - 1) = 40.
        match_position = ((r - p) & (N - 1)) - 1;
        if ((match_length = i) >= F) {
          break;
        }
      }
      if (i == match_length) {
        if ((c = unsigned(((r - p) & (N - 1)) - 1)) < unsigned(match_position)) {
          match_position = int(c);
        }
      }
    }
  }
  // Reached only on a full match: r takes over p's parent and children, and p leaves the tree.
  dad[r] = dad[p];
  lson[r] = lson[p];
  rson[r] = rson[p];
  dad[lson[p]] = r;
  dad[rson[p]] = r;
  if (rson[dad[p]] == p) {
    rson[dad[p]] = r;
  } else {
    lson[dad[p]] = r;
  }
  dad[p] = NIL;
}

// Removes ring position p from its tree before the ring overwrites it; a position that is in no
// tree (dad NIL) is left alone.
void DeleteNode(int p) {
  int q;

  if (dad[p] == NIL) {
    return;
  }
  if (rson[p] == NIL) {
    q = lson[p];
  } else if (lson[p] == NIL) {
    q = rson[p];
  } else {
    // With two children, p is replaced by the rightmost node of its left subtree, the next smaller
    // string, which first gives its own left subtree to its parent.
    q = lson[p];
    if (rson[q] != NIL) {
      do {
        q = rson[q];
      } while (rson[q] != NIL);
      rson[dad[q]] = lson[q];
      dad[lson[q]] = dad[q];
      lson[q] = lson[p];
      dad[lson[p]] = q;
    }
    rson[q] = rson[p];
    dad[rson[p]] = q;
  }
  // q takes p's place under p's parent, on the same side.
  dad[q] = dad[p];
  if (rson[dad[p]] == p) {
    rson[dad[p]] = q;
  } else {
    lson[dad[p]] = q;
  }
  dad[p] = NIL;
}

/********** Huffman coding **********/

int GetBit() {
  unsigned i;

  // Refills a byte at a time while 8 bits or fewer are held, so at least 9 are there; a byte past
  // the input counts as 0.
  while (getlen <= 8) {
    if (int(i = unsigned(GetC())) < 0) {
      i = 0;
    }
    getbuf |= i << (8 - getlen);
    getlen += 8;
  }
  i = getbuf;
  getbuf <<= 1;
  getlen--;
  return int((i & 0x8000) >> 15);
}

int GetByte() {
  unsigned i;

  while (getlen <= 8) {
    if (int(i = unsigned(GetC())) < 0) {
      i = 0;
    }
    getbuf |= i << (8 - getlen);
    getlen += 8;
  }
  i = getbuf;
  getbuf <<= 8;
  getlen -= 8;
  // The next 8 bits, bits 15 to 8 of the window.
  return int((i & 0xff00) >> 8);
}

void PutC(unsigned c) { out_vector->push_back(std::uint8_t(c)); }

// Appends the top l bits of c (left-aligned in 16 bits) to putbuf and sends whole bytes from its
// top; with l up to 16 a second byte can go out, and the bits of c not yet sent become the new
// window.
void Putcode(int l, unsigned c) {
  putbuf |= c >> putlen;
  if ((putlen += l) >= 8) {
    PutC(putbuf >> 8);
    if ((putlen -= 8) >= 8) {
      PutC(putbuf);
      putlen -= 8;
      putbuf = c << (l - putlen);
    } else {
      putbuf <<= 8;
    }
  }
}

// Every symbol starts with weight 1 and neighbours are paired into nodes N_CHAR to R, so both
// sides start from the same tree. freq[T] = 0xffff stops update's forward search, and the root's
// parent 0 ends update's climb.
void StartHuff() {
  int i, j;

  for (i = 0; i < N_CHAR; i++) {
    freq[i] = 1;
    son[i] = i + T;
    prnt[i + T] = i;
  }
  i = 0;
  j = N_CHAR;
  while (j <= R) {
    freq[j] = freq[i] + freq[i + 1];
    son[j] = i;
    prnt[i] = prnt[i + 1] = j;
    i += 2;
    j++;
  }
  freq[T] = 0xffff;
  prnt[R] = 0;
}

// Rebuilds the tree from the leaves with weights halved, rounded up so none drops to 0; both sides
// do this at the same symbol, so their trees stay equal.
void reconst() {
  int i, j, k;
  unsigned f, l;

  // Gather the leaves in the first half of the table with halved weights.
  j = 0;
  for (i = 0; i < T; i++) {
    if (son[i] >= T) {
      freq[j] = (freq[i] + 1) / 2;
      son[j] = son[i];
      j++;
    }
  }
  // Join pairs, inserting each new node where its weight belongs.
  for (i = 0, j = N_CHAR; j < T; i += 2, j++) {
    k = i + 1;
    f = freq[j] = freq[i] + freq[k];
    // Steps back past every node heavier than f, so the new node goes after the last one of weight
    // f or less and the table stays sorted.
    for (k = j - 1; f < freq[k]; k--) {
    }
    k++;
    l = unsigned(j - k);
    std::memmove(&freq[k + 1], &freq[k], l * sizeof freq[0]);
    freq[k] = f;
    std::memmove(&son[k + 1], &son[k], l * sizeof son[0]);
    son[k] = i;
  }
  // Parent links are rebuilt from the new son entries: a leaf's entry by its symbol, an inner
  // node's for both children.
  for (i = 0; i < T; i++) {
    if ((k = son[i]) >= T) {
      prnt[k] = i;
    } else {
      prnt[k] = prnt[k + 1] = i;
    }
  }
}

// Adds one to the weight of symbol c's leaf and of each node above it. A node that outgrows the
// next nodes changes places with the last node of its old weight before the climb goes on, so the
// table stays sorted by weight.
void update(int c) {
  int i, j, k, l;

  if (freq[R] == MAX_FREQ) {
    reconst();
  }
  c = prnt[c + T];
  do {
    k = int(++freq[c]);

    // The order is disturbed: exchange this node with the last one of its old weight.
    if (unsigned(k) > freq[l = c + 1]) {
      // freq[T] = 0xffff ends this search at the latest.
      while (unsigned(k) > freq[++l]) {
      }
      l--;
      freq[c] = freq[l];
      freq[l] = unsigned(k);

      // The two subtrees change places: each child points to its new parent, and a pair of
      // children moves together.
      i = son[c];
      prnt[i] = l;
      if (i < T) {
        prnt[i + 1] = l;
      }

      j = son[l];
      son[l] = i;

      prnt[j] = c;
      if (j < T) {
        prnt[j + 1] = c;
      }
      son[c] = j;

      c = l;
    }
  } while ((c = prnt[c]) != 0);
}

void EncodeChar(unsigned c) {
  unsigned i;
  int j, k;

  i = 0;
  j = 0;
  k = prnt[c + T];
  // From the leaf up to the root; an odd node is the second child.
  do {
    i >>= 1;
    if (k & 1) {
      i += 0x8000;
    }
    j++;
  } while ((k = prnt[k]) != R);
  // i holds the path left-aligned, the bit nearest the root at bit 15, as Putcode wants; j is its
  // length.
  Putcode(j, i);
  // The tree changes only after the symbol is sent, as DecodeChar changes it only after reading
  // one.
  update(int(c));
}

void EncodePosition(unsigned c) {
  unsigned i;

  // c is below 4096, so c >> 6 indexes the 64 table entries, and the low 6 bits follow as they
  // are.
  i = c >> 6;
  Putcode(p_len[i], unsigned(p_code[i]) << 8);
  Putcode(6, (c & 0x3f) << 10);
}

void EncodeEnd() {
  if (putlen) {
    // The unused low bits of the byte are 0, since putbuf fills from the top.
    PutC(putbuf >> 8);
  }
}

int DecodeChar() {
  unsigned c;

  c = unsigned(son[R]);
  // From the root down: the first child on a 0 bit, the second on a 1.
  while (c < unsigned(T)) {
    c += unsigned(GetBit());
    c = unsigned(son[c]);
  }
  // Leaves hold symbol + T.
  c -= T;
  update(int(c));
  return int(c);
}

int DecodePosition() {
  unsigned i, j, c;

  i = unsigned(GetByte());
  c = unsigned(d_code[i]) << 6;
  j = d_len[i];
  // A code of L bits takes 8 + (L - 2) = L + 6 bits in all, so the low 6 bits of i are the last 6
  // read, the lower part of the position.
  j -= 2;
  while (j--) {
    i = (i << 1) + unsigned(GetBit());
  }
  return int(c | (i & 0x3f));
}

void Encode() {
  int i, c, len, r, s, last_match_length;
  const std::uint32_t textsize = std::uint32_t(in_size);

  // The size goes first, 4 bytes, lowest first.
  for (i = 0; i < 4; i++) {
    PutC((textsize >> (8 * i)) & 0xff);
  }
  if (textsize == 0) {
    return;
  }
  StartHuff();
  InitTree();
  s = 0;
  r = N - F;
  for (i = s; i < r; i++) {
    text_buf[i] = 0x20;
  }
  for (len = 0; len < F && (c = GetC()) != EOF_; len++) {
    text_buf[r + len] = std::uint8_t(c);
  }
  // The F strings before r lie in the spaces, so the data's first bytes can already match runs of
  // spaces; Decode fills the ring with the same spaces.
  for (i = 1; i <= F; i++) {
    InsertNode(r - i);
  }
  InsertNode(r);
  do {
    // Near the end of the input a match can reach past the bytes that are left.
    if (match_length > len) {
      match_length = len;
    }
    // A match of THRESHOLD bytes or fewer goes out as one literal.
    if (match_length <= THRESHOLD) {
      match_length = 1;
      EncodeChar(text_buf[r]);
    } else {
      EncodeChar(unsigned(255 - THRESHOLD + match_length));
      EncodePosition(unsigned(match_position));
    }
    last_match_length = match_length;
    // Slides the window by the bytes just coded: the oldest string leaves its tree, the new byte
    // takes its place, and the first F - 1 positions are mirrored past N for InsertNode's
    // comparisons.
    for (i = 0; i < last_match_length && (c = GetC()) != EOF_; i++) {
      DeleteNode(s);
      text_buf[s] = std::uint8_t(c);
      if (s < F - 1) {
        text_buf[s + N] = std::uint8_t(c);
      }
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      InsertNode(r);
    }
    // At the end of the input the window keeps sliding without new bytes; len counts the bytes
    // still to code, and the loop ends at 0.
    while (i++ < last_match_length) {
      DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) {
        InsertNode(r);
      }
    }
  } while (len > 0);
  EncodeEnd();
}

void Decode() {
  int i, j, k, r, c;
  std::int32_t textsize;
  std::int64_t count;

  std::uint32_t size = 0;
  for (i = 0; i < 4; i++) {
    c = GetC();
    size |= std::uint32_t(c < 0 ? 0 : c) << (8 * i);
  }
  // A size of 2^31 or more reads as negative, and nothing is decoded.
  textsize = std::int32_t(size);
  if (textsize <= 0) {
    return;
  }
  StartHuff();
  for (i = 0; i < N - F; i++) {
    text_buf[i] = 0x20;
  }
  for (i = N - F; i < N; i++) {
    text_buf[i] = 0x20;
  }
  r = N - F;
  for (count = 0; count < textsize;) {
    c = DecodeChar();
    if (c < 256) {
      out_data[out_pos++] = std::uint8_t(c);
      text_buf[r++] = std::uint8_t(c);
      r &= (N - 1);
      count++;
    } else {
      // The ring position the match starts from: r = 100 and a position of 59 give 40.
      i = (r - DecodePosition() - 1) & (N - 1);
      // c - 253 bytes: symbol 256 gives 3.
      j = c - 255 + THRESHOLD;
      // A match is copied whole even past the size, so output can run up to 59 bytes beyond it.
      for (k = 0; k < j; k++) {
        c = text_buf[(i + k) & (N - 1)];
        out_data[out_pos++] = std::uint8_t(c);
        text_buf[r++] = std::uint8_t(c);
        r &= (N - 1);
        count++;
      }
    }
  }
}

} // namespace

// Resets the input, output and bit window before each decode; the Huffman tree is set up by Decode
// itself.
std::size_t LzhDecode(const std::uint8_t* input, std::uint8_t* output, std::size_t inputLength,
                      std::uint64_t* codeBits) {
  in_data = input;
  in_size = inputLength;
  in_pos = 0;
  out_data = output;
  out_pos = 0;
  getbuf = 0;
  getlen = 0;
  Decode();
  if (codeBits != nullptr) {
    // Every byte fetched after the size gave 8 bits; those still in the window were not taken.
    *codeBits = in_pos > 4 ? 8 * std::uint64_t(in_pos - 4) - getlen : 0;
  }
  return out_pos;
}

// The output vector is filled through out_vector by PutC, and the pending bits are reset before
// coding starts.
std::vector<std::uint8_t> LzhEncode(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> coded;
  in_data = data.data();
  in_size = data.size();
  in_pos = 0;
  out_vector = &coded;
  putbuf = 0;
  putlen = 0;
  Encode();
  return coded;
}

} // namespace kinovaly::classic
