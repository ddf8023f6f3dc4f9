// OCR of screen regions through Tesseract's C interface, resolved by name at load time.
#include "commands/screen_text/text_capture.h"

#include <dlfcn.h>
#include <tesseract/capi.h>

#include <algorithm>
#include <cstdlib>

namespace tw::screen_text {

namespace {

// Screen text is small (about 96 pixels per inch); Tesseract reads it best enlarged.
constexpr int kScale = 3;
constexpr int64_t kLargeArea = 1000000;
constexpr int kScreenPpi = 96;
// Words Tesseract is less sure of than this (0 to 100) are noise: a title bar's icons and
// buttons read as "IE &" or "aos".
constexpr float kMinWordConfidence = 30.0f;

// Whether a picture mixes large dark areas with light ones (a dark desktop with light windows,
// dark terminals beside light windows): Tesseract's sparse-text layout finds nothing on such a
// screen that its whole-page layout reads.
bool MixesDarkAndLight(const std::vector<uint16_t>& grey) {
  size_t dark = 0, light = 0;
  for (uint16_t g : grey) {
    if (g < 80) ++dark;
    else if (g > 200) ++light;
  }
  return dark * 4 > grey.size() && light * 50 > grey.size();
}

bool Overlaps(const platform::Rect& a, const platform::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Puts words into lines: a word belongs to a line when their vertical middles are within half a
// line height of each other and it starts less than three line heights after the line's last
// word. Lines come top to bottom, then left to right; the words are reordered to match.
void GroupLines(CapturedText& out) {
  std::vector<TextItem> words = std::move(out.words);
  out.words.clear();
  out.lines.clear();
  std::stable_sort(words.begin(), words.end(), [](const TextItem& a, const TextItem& b) {
    return a.box.top + a.box.bottom < b.box.top + b.box.bottom;
  });
  // Rows of words with overlapping middles.
  std::vector<std::vector<TextItem>> rows;
  for (TextItem& w : words) {
    const int middle2 = w.box.top + w.box.bottom;
    if (!rows.empty()) {
      const TextItem& last = rows.back().front();
      const int lastMiddle2 = last.box.top + last.box.bottom;
      const int height = std::max(last.box.height(), w.box.height());
      if (std::abs(middle2 - lastMiddle2) <= height) {
        rows.back().push_back(std::move(w));
        continue;
      }
    }
    rows.emplace_back();
    rows.back().push_back(std::move(w));
  }
  for (std::vector<TextItem>& row : rows) {
    std::stable_sort(row.begin(), row.end(), [](const TextItem& a, const TextItem& b) { return a.box.left < b.box.left; });
    for (TextItem& w : row) {
      bool joins = false;
      if (!out.lines.empty() && !out.words.empty() && out.words.back().line == out.lines.size() - 1) {
        const TextItem& line = out.lines.back();
        const int height = std::max(line.box.height(), w.box.height());
        joins = &row.front() != &w && w.box.left - line.box.right < 3 * height;
      }
      if (!joins) {
        out.lines.push_back({std::string(), w.box});
      } else {
        TextItem& line = out.lines.back();
        line.text += ' ';
        line.box.left = std::min(line.box.left, w.box.left);
        line.box.top = std::min(line.box.top, w.box.top);
        line.box.right = std::max(line.box.right, w.box.right);
        line.box.bottom = std::max(line.box.bottom, w.box.bottom);
      }
      TextItem& line = out.lines.back();
      w.line = out.lines.size() - 1;
      w.offset = line.text.size();
      line.text += w.text;
      out.words.push_back(std::move(w));
    }
  }
}

}  // namespace

std::string CapturedText::Text() const {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i].text;
  }
  return out;
}

struct TextCapture::Api {
  void* library = nullptr;
  TessBaseAPI* handle = nullptr;
  decltype(&TessBaseAPICreate) create = nullptr;
  decltype(&TessBaseAPIDelete) destroy = nullptr;
  decltype(&TessBaseAPIInit3) init = nullptr;
  decltype(&TessBaseAPIEnd) end = nullptr;
  decltype(&TessBaseAPISetPageSegMode) setPageSegMode = nullptr;
  decltype(&TessBaseAPISetImage) setImage = nullptr;
  decltype(&TessBaseAPISetSourceResolution) setSourceResolution = nullptr;
  decltype(&TessBaseAPIRecognize) recognize = nullptr;
  decltype(&TessBaseAPIGetIterator) getIterator = nullptr;
  decltype(&TessResultIteratorGetPageIterator) pageIterator = nullptr;
  decltype(&TessPageIteratorBoundingBox) boundingBox = nullptr;
  decltype(&TessPageIteratorIsAtBeginningOf) atBeginningOf = nullptr;
  decltype(&TessResultIteratorGetUTF8Text) text = nullptr;
  decltype(&TessResultIteratorConfidence) confidence = nullptr;
  decltype(&TessResultIteratorNext) next = nullptr;
  decltype(&TessResultIteratorDelete) deleteIterator = nullptr;
  decltype(&TessDeleteText) deleteText = nullptr;
  decltype(&TessBaseAPIClear) clear = nullptr;
  decltype(&TessBaseAPISetVariable) setVariable = nullptr;

  ~Api() {
    if (handle) {
      end(handle);
      destroy(handle);
    }
    if (library) dlclose(library);
  }
};

std::unique_ptr<TextCapture> TextCapture::Load(std::string& error) {
  // One OCR thread: on two cores Tesseract's OpenMP threads only fight each other (about five
  // times slower). The runtime reads the limit when it loads, which is why Tesseract is opened
  // here rather than linked.
  setenv("OMP_THREAD_LIMIT", "1", 1);
  auto api = std::make_unique<Api>();
  api->library = dlopen("libtesseract.so.5", RTLD_NOW | RTLD_LOCAL);
  if (!api->library) {
    const char* why = dlerror();
    error = std::string("Tesseract cannot be loaded: ") + (why ? why : "not found");
    return nullptr;
  }
  bool complete = true;
  auto resolve = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(api->library, name));
    if (!fn) complete = false;
  };
  resolve(api->create, "TessBaseAPICreate");
  resolve(api->destroy, "TessBaseAPIDelete");
  resolve(api->init, "TessBaseAPIInit3");
  resolve(api->end, "TessBaseAPIEnd");
  resolve(api->setPageSegMode, "TessBaseAPISetPageSegMode");
  resolve(api->setImage, "TessBaseAPISetImage");
  resolve(api->setSourceResolution, "TessBaseAPISetSourceResolution");
  resolve(api->recognize, "TessBaseAPIRecognize");
  resolve(api->getIterator, "TessBaseAPIGetIterator");
  resolve(api->pageIterator, "TessResultIteratorGetPageIterator");
  resolve(api->boundingBox, "TessPageIteratorBoundingBox");
  resolve(api->atBeginningOf, "TessPageIteratorIsAtBeginningOf");
  resolve(api->text, "TessResultIteratorGetUTF8Text");
  resolve(api->confidence, "TessResultIteratorConfidence");
  resolve(api->next, "TessResultIteratorNext");
  resolve(api->deleteIterator, "TessResultIteratorDelete");
  resolve(api->deleteText, "TessDeleteText");
  resolve(api->clear, "TessBaseAPIClear");
  resolve(api->setVariable, "TessBaseAPISetVariable");
  if (!complete) {
    error = "Tesseract lacks functions the screen text commands need";
    return nullptr;
  }
  api->handle = api->create();
  if (!api->handle || api->init(api->handle, nullptr, "eng") != 0) {
    error = "Tesseract has no English data (install tesseract-ocr-eng)";
    return nullptr;
  }
  // Tesseract's own remarks ("Detected 9 diacritics") would land on the script's standard error.
  api->setVariable(api->handle, "debug_file", "/dev/null");
  return std::unique_ptr<TextCapture>(new TextCapture(std::move(api)));
}

TextCapture::TextCapture(std::unique_ptr<Api> api) : m_api(std::move(api)) {}
TextCapture::~TextCapture() = default;

CapturedText TextCapture::Read(const platform::Image& image, int originX, int originY) {
  CapturedText out;
  if (image.width <= 0 || image.height <= 0) return out;
  // Grey, enlarged by bilinear interpolation (fixed point, weights in 1/256). Large areas are
  // enlarged less: their cost grows with the pixels, and a whole screen's text reads well at 2.
  const int scale = static_cast<int64_t>(image.width) * image.height <= kLargeArea ? kScale : kScale - 1;
  const int w = image.width * scale, h = image.height * scale;
  std::vector<uint16_t> grey(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < grey.size(); ++i) {
    uint32_t p = image.pixels[i];
    grey[i] = static_cast<uint16_t>((((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29) >> 8);
  }
  std::vector<unsigned char> big(static_cast<size_t>(w) * h);
  std::vector<int> x0s(w), x1s(w), fxs(w);
  for (int x = 0; x < w; ++x) {
    int sx = std::max(0, (2 * x + 1) * 256 / (2 * scale) - 128);  // source position in 1/256
    x0s[x] = std::min(sx >> 8, image.width - 1);
    x1s[x] = std::min(x0s[x] + 1, image.width - 1);
    fxs[x] = sx & 0xFF;
  }
  for (int y = 0; y < h; ++y) {
    int sy = std::max(0, (2 * y + 1) * 256 / (2 * scale) - 128);
    int y0 = std::min(sy >> 8, image.height - 1), y1 = std::min(y0 + 1, image.height - 1);
    int fy = sy & 0xFF;
    const uint16_t* r0 = grey.data() + static_cast<size_t>(y0) * image.width;
    const uint16_t* r1 = grey.data() + static_cast<size_t>(y1) * image.width;
    unsigned char* out = big.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      int fx = fxs[x];
      int top = r0[x0s[x]] * (256 - fx) + r0[x1s[x]] * fx;
      int bottom = r1[x0s[x]] * (256 - fx) + r1[x1s[x]] * fx;
      out[x] = static_cast<unsigned char>((top * (256 - fy) + bottom * fy + (1 << 15)) >> 16);
    }
  }
  Api& a = *m_api;
  auto toScreen = [&](int l, int t, int r, int b) {
    return platform::Rect{originX + l / scale, originY + t / scale, originX + (r + scale - 1) / scale,
                          originY + (b + scale - 1) / scale};
  };
  // One recognition of the enlarged picture with a page layout; words that overlap one found
  // before are left out.
  auto recognise = [&](TessPageSegMode mode) {
    a.setPageSegMode(a.handle, mode);
    a.setImage(a.handle, big.data(), w, h, 1, w);
    a.setSourceResolution(a.handle, kScreenPpi * scale);
    const size_t before = out.words.size();
    if (a.recognize(a.handle, nullptr) == 0) {
      if (TessResultIterator* it = a.getIterator(a.handle)) {
        TessPageIterator* page = a.pageIterator(it);
        do {
          char* word = a.text(it, tesseract::RIL_WORD);
          if (!word) continue;
          std::string text(word);
          a.deleteText(word);
          if (text.empty() || a.confidence(it, tesseract::RIL_WORD) < kMinWordConfidence) continue;
          int l, t, r, b;
          if (!a.boundingBox(page, tesseract::RIL_WORD, &l, &t, &r, &b)) continue;
          const platform::Rect box = toScreen(l, t, r, b);
          if (std::any_of(out.words.begin(), out.words.begin() + static_cast<std::ptrdiff_t>(before),
                          [&](const TextItem& seen) { return Overlaps(seen.box, box); }))
            continue;
          out.words.push_back({std::move(text), box});
        } while (a.next(it, tesseract::RIL_WORD));
        a.deleteIterator(it);
      }
    }
    a.clear(a.handle);
  };
  // Screens hold scattered labels as much as running text: words are found one by one and put
  // into lines by their places (GroupLines), which also keeps a line whole across a gap that
  // Tesseract's page layout would take for two columns. A screen of dark and light areas is read
  // with the page layout as well, which finds the text the sparse one misses there.
  recognise(tesseract::PSM_SPARSE_TEXT);
  if (MixesDarkAndLight(grey)) recognise(tesseract::PSM_AUTO);
  GroupLines(out);
  return out;
}

}  // namespace tw::screen_text
