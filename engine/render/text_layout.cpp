#include "engine/render/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t';
}

// Characters after which a line may break, kept on the line before the break.
bool breaksAfter(char c) {
  return c == ',' || c == ';';
}

bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A word, [begin, wordEnd) of its paragraph; the spaces after it are not drawn at a break.
struct Segment {
  std::size_t begin, wordEnd;
};

// One paragraph (the text between two line breaks) and the ways to break it.
class Paragraph {
 public:
  Paragraph(std::string_view text, const MeasureText& measure, float width)
      : text_(text), measure_(measure), width_(width) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Spaces that open the paragraph are drawn, as a segment with no word.
    if (i < n && isSpace(text[i])) {
      while (i < n && isSpace(text[i])) ++i;
      segments_.push_back({0, i});
    }
    while (i < n) {
      const std::size_t begin = i;
      while (i < n && !isSpace(text[i])) {
        const char c = text[i++];
        if (breaksAfter(c)) break;
      }
      const std::size_t wordEnd = i;
      while (i < n && isSpace(text[i])) ++i;
      segments_.push_back({begin, wordEnd});
    }
  }

  const std::vector<Segment>& segments() const { return segments_; }
  std::string_view text() const { return text_; }

  bool fits(std::size_t from, std::size_t to, std::string_view prefix = {}) const {
    return width_ <= 0 || measure(from, to, prefix) <= width_;
  }

  float measure(std::size_t from, std::size_t to, std::string_view prefix = {}) const {
    if (prefix.empty()) return measure_(text_.substr(from, to - from));
    std::string joined(prefix);
    joined += text_.substr(from, to - from);
    return measure_(joined);
  }

  // The character boundaries strictly inside [from, to).
  std::vector<std::size_t> boundaries(std::size_t from, std::size_t to) const {
    std::vector<std::size_t> out;
    for (std::size_t i = from + 1; i < to; ++i)
      if (!isContinuation(text_[i])) out.push_back(i);
    return out;
  }

  // The end of the longest run [from, end) that fits, at least one character, end <= to.
  std::size_t longestPrefix(std::size_t from, std::size_t to) const {
    std::vector<std::size_t> ends = boundaries(from, to);
    ends.push_back(to);
    // Fitting shrinks with length: the last end that fits, by halving.
    std::size_t lo = 0, hi = ends.size();  // ends[lo - 1] fits, ends[hi] does not
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (fits(from, ends[mid]))
        lo = mid + 1;
      else
        hi = mid;
    }
    return ends[lo == 0 ? 0 : lo - 1];
  }

  // The start of the longest run [start, to) that fits after `prefix`, start >= from: at
  // least one character.
  std::size_t longestSuffix(std::size_t from, std::size_t to, std::string_view prefix = {}) const {
    std::vector<std::size_t> starts{from};
    const std::vector<std::size_t> inner = boundaries(from, to);
    starts.insert(starts.end(), inner.begin(), inner.end());
    // starts ascend; the runs shrink along them. The first start that fits.
    std::size_t lo = 0, hi = starts.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (fits(starts[mid], to, prefix))
        hi = mid;
      else
        lo = mid + 1;
    }
    return starts[std::min(lo, starts.size() - 1)];
  }

 private:
  std::string_view text_;
  const MeasureText& measure_;
  float width_;
  std::vector<Segment> segments_;
};

std::vector<std::string_view> paragraphsOf(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t nl = text.find('\n', from);
    if (nl == std::string_view::npos) {
      out.push_back(text.substr(from));
      return out;
    }
    out.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
}

// Lines of one paragraph, first to last, until `limit` lines are out.
void wrapForward(const Paragraph& p, bool wrap, std::size_t limit, std::vector<std::string>& out) {
  const std::string_view text = p.text();
  if (!wrap || p.segments().empty()) {
    out.emplace_back(text);
    return;
  }
  bool open = false;
  std::size_t start = 0, end = 0;  // the line being filled: [start, end)
  auto emit = [&](std::size_t from, std::size_t to) {
    out.emplace_back(text.substr(from, to - from));
  };
  for (const Segment& s : p.segments()) {
    if (out.size() >= limit) return;
    if (open && p.fits(start, s.wordEnd)) {
      end = s.wordEnd;
      continue;
    }
    if (open) emit(start, end);
    // The word starts a line; one wider than the line goes out in pieces.
    std::size_t from = s.begin;
    while (!p.fits(from, s.wordEnd)) {
      const std::size_t cut = p.longestPrefix(from, s.wordEnd);
      if (cut == s.wordEnd) break;  // one character wider than the line: it stands alone
      emit(from, cut);
      if (out.size() >= limit) return;
      from = cut;
    }
    open = true;
    start = from;
    end = s.wordEnd;
  }
  if (open && out.size() < limit) emit(start, end);
}

// A paragraph's lines from its last backwards, as ranges of its text, until `limit` lines
// are out: the same greedy filling as wrapForward, from the other end.
struct Range {
  std::size_t from, to;
};
void wrapBackward(const Paragraph& p, bool wrap, std::size_t limit, std::vector<Range>& out) {
  const auto& segs = p.segments();
  if (!wrap || segs.empty()) {
    out.push_back({0, p.text().size()});
    return;
  }
  bool open = false;
  std::size_t start = 0, end = 0;  // the line being filled, from its end: [start, end)
  for (std::size_t si = segs.size(); si-- > 0;) {
    const Segment& s = segs[si];
    if (open && p.fits(s.begin, end)) {
      start = s.begin;
      continue;
    }
    if (open) {
      out.push_back({start, end});
      if (out.size() >= limit) return;
    }
    std::size_t to = s.wordEnd;
    while (!p.fits(s.begin, to)) {
      const std::size_t cut = p.longestSuffix(s.begin, to);
      if (cut == s.begin) break;  // one character wider than the line: it stands alone
      out.push_back({cut, to});
      if (out.size() >= limit) return;
      to = cut;
    }
    open = true;
    start = s.begin;
    end = to;
  }
  if (open) out.push_back({start, end});
}

// The last `rows` lines of the text, the top one cut to the ellipsis and the words after it
// that fit. False, with nothing laid out, when the whole text fits in `rows` lines.
bool fillTail(const std::vector<std::string_view>& paragraphs, const MeasureText& measure,
              const TextBox& box, std::size_t rows, std::vector<std::string>& out) {
  const float width = box.wrap ? box.width : 0;
  struct Line {
    std::size_t paragraph;
    Range range;
  };
  std::vector<Line> lines;  // last line first; one more than the rows tells that some is cut
  for (std::size_t pi = paragraphs.size(); pi-- > 0 && lines.size() <= rows;) {
    std::vector<Range> ranges;
    wrapBackward(Paragraph(paragraphs[pi], measure, width), box.wrap, rows + 1 - lines.size(),
                 ranges);
    for (const Range& r : ranges) lines.push_back({pi, r});
  }
  if (lines.size() <= rows) return false;
  lines.resize(rows);

  const Line& top = lines.back();
  const Paragraph p(paragraphs[top.paragraph], measure, width);
  const auto [from, to] = top.range;
  // Whole words from the end of the top row while they fit after the ellipsis; the end of
  // one word when not even the last one does.
  std::size_t keep = to;
  const auto& segs = p.segments();
  for (std::size_t si = segs.size(); si-- > 0;) {
    const Segment& s = segs[si];
    if (s.begin >= to) continue;
    if (s.begin < from || !p.fits(s.begin, to, kEllipsis)) break;
    keep = s.begin;
  }
  if (keep == to && from < to) keep = p.longestSuffix(from, to, kEllipsis);

  out.clear();
  out.emplace_back(std::string(kEllipsis) + std::string(p.text().substr(keep, to - keep)));
  for (std::size_t i = rows - 1; i-- > 0;) {
    const Line& l = lines[i];
    out.emplace_back(paragraphs[l.paragraph].substr(l.range.from, l.range.to - l.range.from));
  }
  return true;
}

}  // namespace

std::vector<std::string> layOutText(std::string_view text, const TextBox& box,
                                    const MeasureText& measure) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  const std::vector<std::string_view> paragraphs = paragraphsOf(text);
  constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
  const bool limited = box.lineHeight > 0;
  // A hair of slack, so that a box made exactly n lines tall holds n.
  const float rowsFit = limited ? std::max(box.height, 0.0f) / box.lineHeight + 1e-4f : 0;

  if (box.overflow == TextOverflow::Tail && limited) {
    const auto rows = static_cast<std::size_t>(std::max(1.0f, std::floor(rowsFit)));
    if (fillTail(paragraphs, measure, box, rows, out)) return out;
    out.clear();
  }
  const std::size_t limit =
      limited ? static_cast<std::size_t>(std::max(1.0f, std::ceil(rowsFit - 2e-4f))) : kNoLimit;
  for (std::string_view para : paragraphs) {
    if (out.size() >= limit) break;
    wrapForward(Paragraph(para, measure, box.wrap ? box.width : 0), box.wrap, limit, out);
  }
  return out;
}

int shrunkSize(std::string_view text, const TextBox& box, int size, const MeasureAtSize& measureAt,
               const std::function<float(int)>& lineHeightAt) {
  const int smallest = std::max(1, (size + 1) / 2);
  if (text.empty() || size <= smallest) return std::max(size, 1);
  const std::vector<std::string_view> paragraphs = paragraphsOf(text);
  // The widest piece that must stay whole: a word (as the layout splits them), or a whole line
  // when wrapping is off.
  const auto widest = [&](int px) {
    const MeasureText measure = [&](std::string_view run) { return measureAt(run, px); };
    float most = 0;
    for (std::string_view para : paragraphs) {
      if (!box.wrap) {
        most = std::max(most, measure(para));
        continue;
      }
      const Paragraph p(para, measure, box.width);
      for (const Segment& seg : p.segments())
        most = std::max(most, p.measure(seg.begin, seg.wordEnd));
    }
    return most;
  };
  const auto fits = [&](int px) {
    if (box.width > 0 && widest(px) > box.width) return false;
    if (box.height <= 0) return true;
    TextBox open = box;
    open.lineHeight = 0;  // every line, to count them
    const MeasureText measure = [&](std::string_view run) { return measureAt(run, px); };
    const auto lines = static_cast<float>(layOutText(text, open, measure).size());
    return lines * lineHeightAt(px) <= box.height + 1e-3f;
  };
  if (fits(size)) return size;
  // Widths grow about in step with the size: start just above the size the widest word
  // suggests, then step down to the first that fits.
  int px = size - 1;
  if (box.width > 0) {
    const float wide = widest(size);
    if (wide > box.width)
      px = std::min(px,
                    static_cast<int>(std::floor(static_cast<float>(size) * box.width / wide)) + 1);
  }
  for (; px > smallest; --px)
    if (fits(px)) return px;
  return smallest;
}

float firstLineOffset(std::size_t lines, float lineHeight, float boxHeight) {
  const float block = static_cast<float>(lines) * lineHeight;
  return block <= boxHeight ? (boxHeight - block) / 2 : 0;
}

TextOverflow textOverflowOf(std::string_view word) {
  return word == "tail" ? TextOverflow::Tail : TextOverflow::Clip;
}

}  // namespace engine
