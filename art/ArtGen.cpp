// Draws every picture of the program (icons, tray states, banner, About picture, message-box
// picture, the launcher's icons, the movie page's tiles) and makes the sync chime. The pictures
// are flat vector shapes given as signed distance functions in a 16-unit design grid and
// rendered anti-aliased at any size, so all of them share one palette and one outline weight.
// Writes PNG (RGBA, through zlib) and a 16-bit PCM WAVE file.
//
//   corvane-artgen OUTPUT_FOLDER          writes the whole set into OUTPUT_FOLDER
//   corvane-artgen --sheet FILE.png       one picture of every icon on light and dark panels
//   corvane-artgen --zoom FILE.png        the same at 16 x 16, each pixel enlarged
#include <zlib.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------------------------------------
// Colours and the palette

struct Rgba {
    float r, g, b, a;
};

constexpr Rgba Hex(uint32_t rgb, float a = 1.0f) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

namespace pal {
constexpr Rgba kInk = Hex(0x1B2845);       // outlines and dark details
constexpr Rgba kBlue = Hex(0x2E6BD6);      // the program's colour
constexpr Rgba kBlueDeep = Hex(0x1F4FA8);  // shading of blue parts
constexpr Rgba kSky = Hex(0xBFE0FF);       // a lit screen, light details
constexpr Rgba kScreen = Hex(0x14213D);    // a dark screen
constexpr Rgba kGrey = Hex(0x8C96A8);      // things not connected
constexpr Rgba kGreyDark = Hex(0x4D5568);
constexpr Rgba kGreen = Hex(0x27AE60);
constexpr Rgba kOrange = Hex(0xF39C32);
constexpr Rgba kRed = Hex(0xE0463C);
constexpr Rgba kYellow = Hex(0xF5C542);
constexpr Rgba kPaper = Hex(0xFFFFFF);
constexpr Rgba kPaperShade = Hex(0xE6ECF5);
}  // namespace pal

// ---------------------------------------------------------------------------------------------
// Shapes: signed distance in design units, negative inside

struct Vec {
    float x, y;
};
inline Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec operator*(Vec a, float s) {
    return {a.x * s, a.y * s};
}
inline float Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
inline float Len(Vec a) {
    return std::sqrt(Dot(a, a));
}

using Shape = std::function<float(Vec)>;

Shape Circle(Vec c, float r) {
    return [=](Vec p) { return Len(p - c) - r; };
}

Shape RoundRect(float x0, float y0, float x1, float y1, float r) {
    return [=](Vec p) {
        Vec c{(x0 + x1) / 2, (y0 + y1) / 2};
        Vec h{(x1 - x0) / 2 - r, (y1 - y0) / 2 - r};
        Vec q{std::fabs(p.x - c.x) - h.x, std::fabs(p.y - c.y) - h.y};
        Vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        return Len(outside) + std::min(std::max(q.x, q.y), 0.0f) - r;
    };
}

float SegmentDistance(Vec p, Vec a, Vec b) {
    Vec pa = p - a, ba = b - a;
    float t = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-9f), 0.0f, 1.0f);
    return Len(pa - ba * t);
}

// A stroke along a polyline with round caps and joins.
Shape Stroke(std::vector<Vec> points, float width) {
    return [=](Vec p) {
        float d = 1e9f;
        for (size_t i = 0; i + 1 < points.size(); ++i)
            d = std::min(d, SegmentDistance(p, points[i], points[i + 1]));
        if (points.size() == 1) d = Len(p - points[0]);
        return d - width / 2;
    };
}

Shape Polygon(std::vector<Vec> v) {
    return [=](Vec p) {
        float d = Dot(p - v[0], p - v[0]);
        float s = 1;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            Vec e = v[j] - v[i], w = p - v[i];
            Vec b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
            d = std::min(d, Dot(b, b));
            bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}

// An arc of a ring, from angle a0 to a1 (radians, clockwise on screen, 0 = right), with round ends.
Shape Arc(Vec c, float radius, float a0, float a1, float width) {
    return [=](Vec p) {
        Vec q = p - c;
        float angle = std::atan2(q.y, q.x);
        float span = a1 - a0;
        float rel = std::fmod(angle - a0 + 4 * kPi, 2 * kPi);
        float d;
        if (rel <= span) {
            d = std::fabs(Len(q) - radius);
        } else {
            Vec e0{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
            Vec e1{c.x + radius * std::cos(a1), c.y + radius * std::sin(a1)};
            d = std::min(Len(p - e0), Len(p - e1));
        }
        return d - width / 2;
    };
}

Shape Union(Shape a, Shape b) {
    return [=](Vec p) { return std::min(a(p), b(p)); };
}
Shape Minus(Shape a, Shape b) {
    return [=](Vec p) { return std::max(a(p), -b(p)); };
}
Shape Grow(Shape a, float by) {
    return [=](Vec p) { return a(p) - by; };
}
Shape Rotate(Shape a, Vec c, float angle) {
    float cs = std::cos(-angle), sn = std::sin(-angle);
    return [=](Vec p) {
        Vec q = p - c;
        return a(Vec{c.x + q.x * cs - q.y * sn, c.y + q.x * sn + q.y * cs});
    };
}

// ---------------------------------------------------------------------------------------------
// A canvas of premultiplied RGBA floats

class Canvas {
public:
    Canvas(int width, int height, float unitsAcross = 16.0f)
        : m_w(width), m_h(height), m_scale(width / unitsAcross), m_px(size_t(width) * height * 4, 0.0f) {}

    int Width() const { return m_w; }
    int Height() const { return m_h; }
    float Scale() const { return m_scale; }

    // Paints shape with colour; each pixel is covered by how far inside its centre lies
    // (a one-pixel ramp across the edge), which gives clean edges at every size.
    void Fill(const Shape& shape, Rgba c) {
        Paint(shape, [&](float, float) { return c; });
    }
    // A fill whose colour varies over the canvas (t from 0 at the top to 1 at the bottom).
    void FillVertical(const Shape& shape, Rgba top, Rgba bottom) {
        Paint(shape, [&](float, float y) {
            float t = std::clamp(y / m_h, 0.0f, 1.0f);
            return Rgba{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                        top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
        });
    }
    void FillHorizontal(const Shape& shape, Rgba left, Rgba right) {
        Paint(shape, [&](float x, float) {
            float t = std::clamp(x / m_w, 0.0f, 1.0f);
            return Rgba{left.r + (right.r - left.r) * t, left.g + (right.g - left.g) * t,
                        left.b + (right.b - left.b) * t, left.a + (right.a - left.a) * t};
        });
    }
    // Copies other in at (x, y), blended over what is there.
    void Draw(const Canvas& other, int x, int y) {
        for (int j = 0; j < other.m_h; ++j)
            for (int i = 0; i < other.m_w; ++i) {
                int X = x + i, Y = y + j;
                if (X < 0 || Y < 0 || X >= m_w || Y >= m_h) continue;
                const float* s = &other.m_px[(size_t(j) * other.m_w + i) * 4];
                float* d = &m_px[(size_t(Y) * m_w + X) * 4];
                for (int k = 0; k < 4; ++k) d[k] = s[k] + d[k] * (1 - s[3]);
            }
    }

    // Each pixel as a block of factor x factor: to look at small icons closely.
    Canvas Zoomed(int factor) const {
        Canvas big(m_w * factor, m_h * factor);
        for (int y = 0; y < big.m_h; ++y)
            for (int x = 0; x < big.m_w; ++x)
                for (int k = 0; k < 4; ++k)
                    big.m_px[(size_t(y) * big.m_w + x) * 4 + k] =
                        m_px[(size_t(y / factor) * m_w + x / factor) * 4 + k];
        return big;
    }

    std::vector<uint8_t> Rgba8() const {
        std::vector<uint8_t> out(m_px.size());
        for (size_t i = 0; i < m_px.size(); i += 4) {
            float a = m_px[i + 3];
            for (int k = 0; k < 3; ++k) {
                float v = a > 0 ? m_px[i + k] / a : 0;
                out[i + k] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            }
            out[i + 3] = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        }
        return out;
    }

private:
    template <class ColourAt>
    void Paint(const Shape& shape, ColourAt colourAt) {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                Vec p{(x + 0.5f) / m_scale, (y + 0.5f) / m_scale};
                float d = shape(p) * m_scale;
                float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (coverage <= 0) continue;
                Rgba c = colourAt(x + 0.5f, y + 0.5f);
                float a = c.a * coverage;
                float* px = &m_px[(size_t(y) * m_w + x) * 4];
                px[0] = c.r * a + px[0] * (1 - a);
                px[1] = c.g * a + px[1] * (1 - a);
                px[2] = c.b * a + px[2] * (1 - a);
                px[3] = a + px[3] * (1 - a);
            }
    }

    int m_w, m_h;
    float m_scale;
    std::vector<float> m_px;
};

// ---------------------------------------------------------------------------------------------
// Files

void PutU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) std::fprintf(stderr, "corvane-artgen: cannot write %s\n", path.c_str());
    return bool(out);
}

bool WritePng(const fs::path& path, const Canvas& canvas) {
    const int w = canvas.Width(), h = canvas.Height();
    std::vector<uint8_t> pixels = canvas.Rgba8();
    std::string raw;
    raw.reserve(size_t(h) * (w * 4 + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no row filter: the files are small and stay reproducible
        raw.append(reinterpret_cast<const char*>(&pixels[size_t(y) * w * 4]), size_t(w) * 4);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutU32(header, uint32_t(w));
    PutU32(header, uint32_t(h));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return WriteFile(path, png);
}

void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A soft two-note chime (a rising fifth), bell-like partials with an exponential decay.
bool WriteChime(const fs::path& path) {
    const int rate = 44100;
    const float seconds = 0.9f;
    const int n = int(rate * seconds);
    struct Note {
        float start, freq, gain;
    };
    const Note notes[] = {{0.0f, 1046.5f, 0.8f}, {0.11f, 1568.0f, 0.7f}};
    const struct {
        float ratio, gain, decay;
    } partials[] = {{1.0f, 1.0f, 5.0f}, {2.0f, 0.28f, 8.0f}, {3.01f, 0.10f, 12.0f}, {4.17f, 0.05f, 16.0f}};
    std::vector<float> samples(size_t(n), 0.0f);
    for (const Note& note : notes)
        for (int i = 0; i < n; ++i) {
            float t = float(i) / rate - note.start;
            if (t < 0) continue;
            float attack = std::min(t / 0.004f, 1.0f);  // no click at the onset
            float v = 0;
            for (const auto& part : partials)
                v += part.gain * std::exp(-t * part.decay) * std::sin(2 * kPi * note.freq * part.ratio * t);
            samples[size_t(i)] += note.gain * attack * v;
        }
    float peak = 1e-6f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    const float fadeFrom = seconds - 0.08f;
    std::string pcm;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / rate;
        float fade = t > fadeFrom ? std::max(0.0f, 1 - (t - fadeFrom) / 0.08f) : 1.0f;
        float v = samples[size_t(i)] / peak * 0.6f * fade;  // about -4.4 dBFS at the peak
        PutLe(pcm, uint32_t(uint16_t(int16_t(std::lround(v * 32767)))), 2);
    }
    std::string wav = "RIFF";
    PutLe(wav, uint32_t(36 + pcm.size()), 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);  // PCM
    PutLe(wav, 1, 2);  // mono
    PutLe(wav, rate, 4);
    PutLe(wav, rate * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, uint32_t(pcm.size()), 4);
    wav += pcm;
    return WriteFile(path, wav);
}

// ---------------------------------------------------------------------------------------------
// The motifs, in the 16-unit design grid

constexpr float kLine = 0.85f;  // the one outline weight of the set, in design units

// Fills shape with fill, rimmed by the outline colour: the look of every part of the set.
void Part(Canvas& c, const Shape& shape, Rgba fill, Rgba rim = pal::kInk) {
    c.Fill(Grow(shape, kLine / 2), rim);
    c.Fill(Grow(shape, -kLine / 2), fill);
}

// Two arrows chasing each other round a circle: the sign of a sync. phase turns them.
Shape CirclingArrows(Vec c, float r, float width, float phase) {
    Shape all = [](Vec) { return 1e9f; };
    for (int k = 0; k < 2; ++k) {
        float a0 = phase + k * kPi + 0.35f;
        float a1 = a0 + kPi * 0.62f;
        Shape arc = Arc(c, r, a0, a1, width);
        // The head at the arc's far end, pointing along the turn.
        Vec tip{c.x + r * std::cos(a1 + 0.55f), c.y + r * std::sin(a1 + 0.55f)};
        Vec out{std::cos(a1), std::sin(a1)};
        Vec base{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
        float h = width * 1.25f;
        Shape head = Polygon({base + out * h, base - out * h, tip});
        all = Union(all, Union(arc, head));
    }
    return all;
}

enum class Screen { kDark, kLit, kOff };

// The tray's states: not connected, connected, twelve frames of the sync, and the error state.
constexpr int kTrayStates = 15;
constexpr int kTrayErrorState = 14;

// The handheld: a wide rounded body with a screen between the controls.
void Handheld(Canvas& c, Rgba body, Screen screen, float top = 3.5f, float bottom = 12.5f) {
    Shape shell = RoundRect(0.4f, top, 15.6f, bottom, std::min((bottom - top) / 2.2f, 4.2f));
    Part(c, shell, body);
    // A lighter upper half gives the body some roundness without a gradient.
    float mid = (top + bottom) / 2;
    c.Fill(Minus(Grow(shell, -kLine), RoundRect(-1, mid, 17, 20, 0)), Rgba{1, 1, 1, 0.13f});
    Rgba glass = screen == Screen::kLit ? pal::kSky : screen == Screen::kDark ? pal::kScreen : pal::kGreyDark;
    c.Fill(RoundRect(3.7f, top + 1.0f, 12.3f, bottom - 1.0f, 0.8f), pal::kInk);
    c.Fill(RoundRect(4.2f, top + 1.5f, 11.8f, bottom - 1.5f, 0.45f), glass);
    c.Fill(Circle({2.1f, mid}, 0.8f), pal::kInk);
    c.Fill(Circle({13.9f, mid}, 0.8f), pal::kInk);
}

// Tray state 0: grey, dark screen; 1: blue, lit screen; 2 to 13: blue, arrows turning on the
// screen; 14: blue, lit screen, with a red badge: the last sync left files out.
Canvas TrayState(int state, int size) {
    Canvas c(size, size);
    // Taller than the picture's handheld, so that the screen has room for the arrows at 16 x 16.
    const float top = 2.3f, bottom = 13.7f;
    if (state == 0) {
        Handheld(c, pal::kGrey, Screen::kOff, top, bottom);
    } else if (state == 1) {
        Handheld(c, pal::kBlue, Screen::kLit, top, bottom);
    } else if (state == kTrayErrorState) {
        Handheld(c, pal::kBlue, Screen::kLit, top, bottom);
        const Vec badge{11.9f, 11.4f};
        Part(c, Circle(badge, 3.9f), pal::kRed);
        c.Fill(Stroke({{badge.x, badge.y - 2.2f}, {badge.x, badge.y + 0.4f}}, 1.3f), pal::kPaper);
        c.Fill(Circle({badge.x, badge.y + 2.0f}, 0.75f), pal::kPaper);
    } else {
        Handheld(c, pal::kBlue, Screen::kDark, top, bottom);
        // Twelve frames make a half turn, which the two arrows repeat: the cycle is seamless.
        float phase = (state - 2) * (kPi / 12);
        c.Fill(CirclingArrows({8, 8}, 2.9f, 1.45f, phase), pal::kOrange);
    }
    return c;
}

// The program's own icon: the handheld with the arrows, drawn a little larger than the tray's.
Canvas ProgramIcon(int size) {
    Canvas c(size, size);
    Handheld(c, pal::kBlue, Screen::kDark, 3.0f, 13.0f);
    c.Fill(CirclingArrows({8, 8}, 2.6f, 1.25f, 0.0f), pal::kOrange);
    return c;
}

Canvas MusicIcon(int size) {
    Canvas c(size, size);
    Shape notes = Union(
        Union(Circle({4.6f, 12.0f}, 2.1f), Circle({11.6f, 10.8f}, 2.1f)),
        Union(Stroke({{6.2f, 12.0f}, {6.2f, 3.6f}}, 1.2f), Stroke({{13.2f, 10.8f}, {13.2f, 2.4f}}, 1.2f)));
    Shape beam = Polygon({{5.6f, 3.3f}, {13.8f, 1.9f}, {13.8f, 4.6f}, {5.6f, 6.0f}});
    Part(c, Union(notes, beam), pal::kBlue);
    return c;
}

Canvas PhotosIcon(int size) {
    Canvas c(size, size);
    Shape frame = RoundRect(1.0f, 2.5f, 15.0f, 13.5f, 1.4f);
    Part(c, frame, pal::kPaper);
    Shape inside = RoundRect(2.6f, 4.1f, 13.4f, 11.9f, 0.5f);
    c.Fill(inside, pal::kSky);
    c.Fill(Circle({10.9f, 6.3f}, 1.25f), pal::kOrange);
    Shape hills = Union(Polygon({{2.6f, 11.9f}, {6.4f, 6.6f}, {10.2f, 11.9f}}),
                        Polygon({{7.4f, 11.9f}, {10.4f, 8.6f}, {13.4f, 11.9f}}));
    c.Fill(Minus(hills, Minus(RoundRect(-1, -1, 17, 17, 0), inside)), pal::kGreen);
    return c;
}

Canvas MoviesIcon(int size) {
    Canvas c(size, size);
    Shape strip = RoundRect(1.0f, 2.5f, 15.0f, 13.5f, 1.4f);
    Part(c, strip, pal::kScreen);
    for (int i = 0; i < 5; ++i) {
        float x = 2.4f + i * 2.8f;
        c.Fill(RoundRect(x, 3.5f, x + 1.4f, 4.8f, 0.3f), pal::kPaper);
        c.Fill(RoundRect(x, 11.2f, x + 1.4f, 12.5f, 0.3f), pal::kPaper);
    }
    Part(c, Polygon({{6.4f, 5.9f}, {6.4f, 10.1f}, {10.4f, 8.0f}}), pal::kOrange, pal::kOrange);
    return c;
}

Canvas BookmarksIcon(int size) {
    Canvas c(size, size);
    Shape ribbon = Polygon({{3.5f, 1.2f}, {12.5f, 1.2f}, {12.5f, 14.8f}, {8.0f, 11.0f}, {3.5f, 14.8f}});
    Part(c, ribbon, pal::kBlue);
    std::vector<Vec> star;
    for (int i = 0; i < 10; ++i) {
        float a = -kPi / 2 + i * kPi / 5;
        float r = i % 2 ? 1.15f : 2.6f;
        star.push_back({8.0f + r * std::cos(a), 6.0f + r * std::sin(a)});
    }
    c.Fill(Polygon(star), pal::kYellow);
    return c;
}

Canvas BackupIcon(int size) {
    Canvas c(size, size);
    Shape tray = Polygon({{1.2f, 9.0f},
                          {4.0f, 9.0f},
                          {5.5f, 11.0f},
                          {10.5f, 11.0f},
                          {12.0f, 9.0f},
                          {14.8f, 9.0f},
                          {14.8f, 14.2f},
                          {1.2f, 14.2f}});
    Part(c, tray, pal::kPaper);
    Shape arrow =
        Union(RoundRect(6.6f, 1.0f, 9.4f, 7.0f, 0.4f), Polygon({{4.1f, 6.0f}, {11.9f, 6.0f}, {8.0f, 10.4f}}));
    Part(c, arrow, pal::kGreen);
    return c;
}

Shape Gear(Vec c, float outer, float inner, float hole, int teeth) {
    Shape body = Circle(c, inner);
    for (int i = 0; i < teeth; ++i)
        body = Union(body, Rotate(RoundRect(c.x - 1.05f, c.y - outer, c.x + 1.05f, c.y, 0.35f), c,
                                  i * 2 * kPi / teeth));
    return Minus(body, Circle(c, hole));
}

Canvas AdvancedIcon(int size) {
    Canvas c(size, size);
    Part(c, Gear({8, 8}, 6.9f, 5.0f, 2.0f, 8), pal::kGrey);
    return c;
}

Canvas StatusIcon(int size) {
    Canvas c(size, size);
    Handheld(c, pal::kBlue, Screen::kLit);
    // A check on the lit screen: all is well.
    c.Fill(Stroke({{6.0f, 8.1f}, {7.5f, 9.6f}, {10.2f, 6.5f}}, 1.2f), pal::kGreen);
    return c;
}

// Small page-button glyphs.
Canvas FolderIcon(int size) {
    Canvas c(size, size);
    Shape back =
        Polygon({{1.2f, 3.0f}, {6.0f, 3.0f}, {7.4f, 4.6f}, {14.8f, 4.6f}, {14.8f, 13.4f}, {1.2f, 13.4f}});
    Part(c, back, pal::kYellow);
    c.Fill(Grow(RoundRect(1.2f, 6.4f, 14.8f, 13.4f, 0.4f), -kLine / 2), Hex(0xF8D774));
    return c;
}

Canvas SignIcon(int size, bool plus) {
    Canvas c(size, size);
    Part(c, Circle({8, 8}, 6.6f), plus ? pal::kGreen : pal::kRed);
    c.Fill(Stroke({{4.6f, 8}, {11.4f, 8}}, 2.0f), pal::kPaper);
    if (plus) c.Fill(Stroke({{8, 4.6f}, {8, 11.4f}}, 2.0f), pal::kPaper);
    return c;
}

Canvas PlayIcon(int size) {
    Canvas c(size, size);
    Part(c, Circle({8, 8}, 6.6f), pal::kBlue);
    c.Fill(Polygon({{6.2f, 4.8f}, {6.2f, 11.2f}, {11.4f, 8.0f}}), pal::kPaper);
    return c;
}

// A web link: a globe with a meridian, the axis and the equator.
Canvas LinkIcon(int size) {
    Canvas c(size, size);
    const Vec centre{8, 8};
    const float r = 6.6f;
    Part(c, Circle(centre, r), pal::kBlue);
    Shape globe = Circle(centre, r - kLine / 2);
    auto inside = [&](const Shape& s) { return Shape([=](Vec p) { return std::max(s(p), globe(p)); }); };
    Shape meridian = [=](Vec p) {
        Vec q{(p.x - centre.x) / 3.0f, (p.y - centre.y) / r};
        return std::fabs(Len(q) - 1) * 3.0f - 0.45f;
    };
    c.Fill(inside(Union(meridian, Union(Stroke({{8, 1}, {8, 15}}, 0.9f), Stroke({{1, 8}, {15, 8}}, 0.9f)))),
           pal::kSky);
    return c;
}

// A Favorites folder: the folder with a star on its front.
Canvas FavoritesIcon(int size) {
    Canvas c = FolderIcon(size);
    std::vector<Vec> star;
    for (int i = 0; i < 10; ++i) {
        float a = -kPi / 2 + i * kPi / 5;
        float r = i % 2 ? 1.8f : 4.0f;
        star.push_back({8.0f + r * std::cos(a), 10.0f + r * std::sin(a)});
    }
    c.Fill(Polygon(star), pal::kBlue);
    return c;
}

// Playlist kinds: a page of lines with a note, with a spark, as the library, as a broadcast.
Canvas PlaylistIcon(int size, int kind) {
    Canvas c(size, size);
    if (kind == 2) {  // the whole library: a stack of records
        Part(c, Circle({9.6f, 9.0f}, 5.4f), pal::kBlueDeep);
        Part(c, Circle({6.6f, 7.0f}, 5.4f), pal::kBlue);
        c.Fill(Circle({6.6f, 7.0f}, 1.9f), pal::kSky);
        c.Fill(Circle({6.6f, 7.0f}, 0.6f), pal::kInk);
        return c;
    }
    if (kind == 3) {  // podcasts: a microphone
        Part(c,
             Union(Arc({8, 7.0f}, 4.7f, 0.2f, kPi - 0.2f, 0.9f),
                   Stroke({{8, 11.7f}, {8, 14.0f}, {5.2f, 14.0f}, {10.8f, 14.0f}}, 0.9f)),
             pal::kGrey);
        Part(c, RoundRect(5.4f, 1.2f, 10.6f, 10.0f, 2.6f), pal::kBlue);
        for (int i = 0; i < 3; ++i)
            c.Fill(Stroke({{6.6f, 3.8f + i * 1.6f}, {9.4f, 3.8f + i * 1.6f}}, 0.6f), pal::kSky);
        return c;
    }
    Part(c, RoundRect(1.6f, 1.4f, 12.4f, 14.6f, 1.0f), pal::kPaper);
    for (int i = 0; i < 4; ++i)
        c.Fill(Stroke({{3.8f, 4.2f + i * 2.4f}, {8.4f, 4.2f + i * 2.4f}}, 0.9f), pal::kGrey);
    Shape note =
        Union(Circle({10.8f, 12.4f}, 1.9f), Stroke({{12.3f, 12.4f}, {12.3f, 6.2f}, {14.6f, 7.2f}}, 1.1f));
    Part(c, note, kind == 1 ? pal::kOrange : pal::kBlue);
    if (kind == 1) {  // smart playlist: a spark beside the note
        c.Fill(Stroke({{5.0f, 13.0f}, {5.0f, 13.0f}}, 1.6f), pal::kOrange);
    }
    return c;
}

// Seven-segment-like stroke digits in a 3 x 5 box.
std::vector<std::vector<Vec>> DigitStrokes(int d) {
    switch (d) {
        case 0:
            return {{{0, 0}, {3, 0}, {3, 5}, {0, 5}, {0, 0}}};
        case 1:
            return {{{0.8f, 1.0f}, {2.0f, 0}, {2.0f, 5}}};
        case 2:
            return {{{0, 0}, {3, 0}, {3, 2.5f}, {0, 2.5f}, {0, 5}, {3, 5}}};
        case 3:
            return {{{0, 0}, {3, 0}, {3, 5}, {0, 5}}, {{0.9f, 2.5f}, {3, 2.5f}}};
        case 4:
            return {{{0, 0}, {0, 2.5f}, {3, 2.5f}}, {{3, 0}, {3, 5}}};
        case 5:
            return {{{3, 0}, {0, 0}, {0, 2.5f}, {3, 2.5f}, {3, 5}, {0, 5}}};
        case 6:
            return {{{3, 0}, {0, 0}, {0, 5}, {3, 5}, {3, 2.5f}, {0, 2.5f}}};
        case 7:
            return {{{0, 0}, {3, 0}, {1.3f, 5}}};
        case 8:
            return {{{0, 0}, {3, 0}, {3, 5}, {0, 5}, {0, 0}}, {{0, 2.5f}, {3, 2.5f}}};
        default:
            return {{{3, 2.5f}, {0, 2.5f}, {0, 0}, {3, 0}, {3, 5}, {0, 5}}};
    }
}

Shape Number(int n, Vec centre, float height, float width) {
    std::string text = std::to_string(n);
    float s = height / 5, gap = 1.3f * s;
    float total = text.size() * 3 * s + (text.size() - 1) * gap;
    float x = centre.x - total / 2, y = centre.y - height / 2;
    Shape all = [](Vec) { return 1e9f; };
    for (char ch : text) {
        for (auto& line : DigitStrokes(ch - '0')) {
            std::vector<Vec> pts;
            for (Vec v : line) pts.push_back({x + v.x * s, y + v.y * s});
            all = Union(all, Stroke(pts, width));
        }
        x += 3 * s + gap;
    }
    return all;
}

// The launcher's month icons: a calendar sheet whose band takes the month's colour.
Canvas MonthIcon(int month, int size) {
    static const uint32_t hues[12] = {0x4A90D9, 0x8E6BD6, 0x3FB57A, 0x7CC24A, 0xE0B23A, 0xF39C32,
                                      0xE8683A, 0xD94A5A, 0xC8693A, 0xB5713F, 0x7A8699, 0x2E6BD6};
    Canvas c(size, size);
    Shape sheet = RoundRect(1.6f, 2.2f, 14.4f, 14.8f, 1.6f);
    Part(c, sheet, pal::kPaper);
    Shape band = Minus(Grow(sheet, -kLine / 2), RoundRect(-1, 5.8f, 17, 17, 0));
    c.Fill(band, Hex(hues[month - 1]));
    c.Fill(Stroke({{1.6f, 5.8f}, {14.4f, 5.8f}}, kLine * 0.7f), pal::kInk);
    c.Fill(Stroke({{5.0f, 1.0f}, {5.0f, 3.6f}}, 1.3f), pal::kInk);
    c.Fill(Stroke({{11.0f, 1.0f}, {11.0f, 3.6f}}, 1.3f), pal::kInk);
    float stroke = size <= 16 ? 1.25f : 1.05f;
    c.Fill(Number(month, {8.0f, 10.35f}, 5.4f, stroke), pal::kInk);
    return c;
}

// The main window's banner: deep blue to the program's blue, with large faint arrows at the
// right behind the Sync Now button; the status line is drawn over its left part in white.
Canvas Banner(int width, int height) {
    Canvas c(width, height, 16.0f * width / height);
    float unitsW = 16.0f * width / height;
    Shape all = RoundRect(-1, -1, unitsW + 1, 17, 0);
    c.FillHorizontal(all, Hex(0x14213D), Hex(0x2E6BD6));
    c.Fill(CirclingArrows({unitsW - 10.0f, 8.0f}, 10.0f, 3.0f, 0.4f), Rgba{1, 1, 1, 0.08f});
    c.Fill(CirclingArrows({unitsW - 34.0f, 12.0f}, 5.0f, 1.6f, 1.3f), Rgba{1, 1, 1, 0.05f});
    c.Fill(RoundRect(-1, 0, unitsW + 1, 0.7f, 0), Rgba{1, 1, 1, 0.10f});
    c.Fill(RoundRect(-1, 15.3f, unitsW + 1, 17, 0), Rgba{0, 0, 0, 0.20f});
    return c;
}

// The handheld with the arrows as a picture: the About box's (on white, with a soft shadow) and
// the message box's (on transparency).
Canvas Picture(int width, int height, bool onWhite) {
    Canvas c(width, height, float(width));  // one unit per pixel
    if (onWhite) c.Fill(RoundRect(-1, -1, width + 1.0f, height + 1.0f, 0), pal::kPaper);
    // The handheld spans 14.8 of its 16 units across and 10 down: as large as the picture allows.
    const float span = std::min(0.9f * width, (onWhite ? 0.74f : 0.92f) * height * 1.48f);
    const int square = int(std::lround(span * 16 / 14.8f));
    Canvas handheld(square, square);
    Handheld(handheld, pal::kBlue, Screen::kDark, 3.0f, 13.0f);
    handheld.Fill(CirclingArrows({8, 8}, 2.6f, 1.25f, 0.0f), pal::kOrange);
    int x = (width - square) / 2, y = (height - square) / 2;
    if (onWhite) {
        const float cx = width / 2.0f, cy = height * 0.87f, rx = span * 0.42f, ry = height * 0.06f;
        Shape ellipse = [=](Vec p) {
            Vec q{(p.x - cx) / rx, (p.y - cy) / ry};
            return (Len(q) - 1) * ry;
        };
        c.Fill(Grow(ellipse, 1.0f), Rgba{0.1f, 0.15f, 0.3f, 0.06f});
        c.Fill(ellipse, Rgba{0.1f, 0.15f, 0.3f, 0.10f});
        y -= height / 14;
    }
    c.Draw(handheld, x, y);
    return c;
}

// The movie page's tiles, 72 x 38 at one unit a pixel (the scale of the 16-pixel icons). The
// page shows the leftmost 70 columns and lays a movie's thumbnail over columns 22 to 71; the
// check box stays inside the leftmost 12 columns, where a click ticks the movie.
constexpr int kTileWidth = 72, kTileHeight = 38;

Canvas MovieTile(bool checked) {
    Canvas c(kTileWidth, kTileHeight, float(kTileWidth));
    const float w = kTileWidth, h = kTileHeight;
    Part(c, RoundRect(kLine / 2, kLine / 2, w - kLine / 2, h - kLine / 2, 3.0f), pal::kScreen);
    // The film's perforations between the box and the picture.
    for (int i = 0; i < 5; ++i) {
        float y = 4.0f + i * 6.8f;
        c.Fill(RoundRect(15.0f, y, 19.0f, y + 3.2f, 0.8f), Hex(0x3A4F7A));
    }
    // A faint play sign where the thumbnail goes, seen when a movie has none.
    c.Fill(RoundRect(22, 3, 70, 35, 1.5f), Hex(0x1F3054));
    c.Fill(Polygon({{41.5f, 12.0f}, {41.5f, 26.0f}, {53.0f, 19.0f}}), Hex(0x3A4F7A));
    Part(c, RoundRect(1.2f, 13.3f, 10.8f, 22.9f, 1.0f), pal::kPaper);
    if (checked) c.Fill(Stroke({{3.2f, 18.2f}, {5.4f, 20.6f}, {9.2f, 15.4f}}, 1.8f), pal::kGreen);
    return c;
}

enum class QueueSign { kFailed, kQueued, kConverting };

// A round sign of the conversion queue, where the thumbnail of a tile would be; frame moves the
// converting sign's wave on by a quarter of its length.
Canvas QueueTile(QueueSign sign, int frame = 0) {
    Canvas c(kTileWidth, kTileHeight, float(kTileWidth));
    const Vec centre{45.5f, 19.0f};
    const float r = 14.0f;
    const Rgba fill = sign == QueueSign::kFailed   ? pal::kRed
                      : sign == QueueSign::kQueued ? pal::kYellow
                                                   : pal::kOrange;
    Part(c, Circle(centre, r), fill);
    if (sign == QueueSign::kFailed) {
        c.Fill(RoundRect(centre.x - 8.5f, centre.y - 2.4f, centre.x + 8.5f, centre.y + 2.4f, 1.2f),
               pal::kPaper);
    } else if (sign == QueueSign::kQueued) {
        for (int i = -1; i <= 1; ++i) c.Fill(Circle({centre.x + i * 6.5f, centre.y}, 2.1f), pal::kInk);
    } else {
        // Two whole periods across the sign; a frame shifts the wave by a quarter period, so the
        // four frames make a seamless loop.
        const float period = 10.0f, shift = frame * period / 4;
        std::vector<Vec> points;
        for (float x = -9.0f; x <= 9.01f; x += 0.5f)
            points.push_back({centre.x + x, centre.y + 3.6f * std::sin(2 * kPi * (x + shift) / period)});
        c.Fill(Stroke(points, 2.4f), pal::kPaper);
    }
    return c;
}

// ---------------------------------------------------------------------------------------------

struct IconEntry {
    int id;
    const char* use;
    std::function<Canvas(int)> draw;
    std::vector<int> sizes;
};

std::vector<IconEntry> Icons() {
    const std::vector<int> tool = {16, 32};
    const std::vector<int> small = {16, 32};
    return {
        {107, "the program's icon (windows, desktop entry)", ProgramIcon, {16, 22, 24, 32, 48, 64, 128, 256}},
        {196, "tool bar: Status", StatusIcon, tool},
        {197, "tool bar: Music", MusicIcon, tool},
        {194, "tool bar: Photos", PhotosIcon, tool},
        {195, "tool bar: Movies", MoviesIcon, tool},
        {243, "tool bar: Bookmarks", BookmarksIcon, tool},
        {198, "tool bar: Backup", BackupIcon, tool},
        {200, "tool bar: Advanced", AdvancedIcon, tool},
        {225, "page button: open the dropbox", FolderIcon, small},
        {227, "page button: add", [](int s) { return SignIcon(s, true); }, small},
        {226, "page button: remove", [](int s) { return SignIcon(s, false); }, small},
        {218, "page button: play", PlayIcon, small},
        {155, "playlist kind: ordinary playlist", [](int s) { return PlaylistIcon(s, 0); }, small},
        {153, "playlist kind: smart playlist", [](int s) { return PlaylistIcon(s, 1); }, small},
        {154, "playlist kind: the whole library", [](int s) { return PlaylistIcon(s, 2); }, small},
        {241, "playlist kind: podcasts", [](int s) { return PlaylistIcon(s, 3); }, small},
        {245, "bookmarks: a single link", LinkIcon, small},
        {246, "bookmarks: a Favorites folder", FavoritesIcon, small},
    };
}

// Tray states and their icon resources, in state order.
constexpr int kTrayIds[14] = {136, 139, 133, 228, 230, 231, 232, 238, 233, 234, 235, 236, 237, 229};
constexpr int kBannerWidth = 423, kBannerHeight = 34;

struct TileEntry {
    int id;
    std::function<Canvas()> draw;
};

// The movie page's bitmaps by resource id: the plain and the ticked tile, then the queue's signs.
std::vector<TileEntry> Tiles() {
    return {
        {207, [] { return MovieTile(false); }},
        {206, [] { return MovieTile(true); }},
        {216, [] { return QueueTile(QueueSign::kFailed); }},
        {211, [] { return QueueTile(QueueSign::kQueued); }},
        {212, [] { return QueueTile(QueueSign::kConverting, 0); }},
        {213, [] { return QueueTile(QueueSign::kConverting, 1); }},
        {214, [] { return QueueTile(QueueSign::kConverting, 2); }},
        {215, [] { return QueueTile(QueueSign::kConverting, 3); }},
    };
}

std::string Name(const char* prefix, int n, int size) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%02d-%d.png", prefix, n, size);
    return buf;
}

int WriteAll(const fs::path& out) {
    bool ok = true;
    for (int state = 0; state < kTrayStates; ++state)
        for (int size : {16, 32})
            ok &= WritePng(out / "tray" / Name("state-", state, size), TrayState(state, size));
    for (const IconEntry& icon : Icons())
        for (int size : icon.sizes)
            ok &= WritePng(
                out / "icons" / ("icon-" + std::to_string(icon.id) + "-" + std::to_string(size) + ".png"),
                icon.draw(size));
    for (int size : {16, 24, 32, 48}) {
        ok &= WritePng(out / "launcher" / ("program-" + std::to_string(size) + ".png"), ProgramIcon(size));
        for (int month = 1; month <= 12; ++month)
            ok &= WritePng(out / "launcher" / Name("month-", month, size), MonthIcon(month, size));
    }
    ok &= WritePng(out / "banner.png", Banner(kBannerWidth, kBannerHeight));
    ok &= WritePng(out / "about.png", Picture(126, 79, true));
    ok &= WritePng(out / "message.png", Picture(64, 43, false));
    for (const TileEntry& tile : Tiles())
        ok &= WritePng(out / "bitmaps" / (std::to_string(tile.id) + ".png"), tile.draw());
    ok &= WriteChime(out / "sync.wav");
    return ok ? 0 : 1;
}

// Every icon at 16 and 32 on a light and a dark panel, for a person to look at; with zoom, the
// 16-pixel ones only, each pixel enlarged.
int WriteSheet(const fs::path& file, int zoom) {
    std::vector<std::function<Canvas(int)>> all;
    for (int state = 0; state < kTrayStates; ++state)
        all.push_back([state](int s) { return TrayState(state, s); });
    for (const IconEntry& icon : Icons()) all.push_back(icon.draw);
    for (int month = 1; month <= 12; ++month) all.push_back([month](int s) { return MonthIcon(month, s); });
    if (zoom > 1) {
        const int cols = 14, cell = 16 * zoom + 8, rows = int((all.size() + cols - 1) / cols);
        Canvas sheet(cols * cell, rows * cell * 2, float(cols * cell));
        sheet.Fill(RoundRect(-1, -1, cols * cell + 1.0f, float(rows * cell), 0), Hex(0xF2F2F2));
        sheet.Fill(RoundRect(-1, float(rows * cell), cols * cell + 1.0f, rows * cell * 2 + 1.0f, 0),
                   Hex(0x2B2B2B));
        for (size_t i = 0; i < all.size(); ++i)
            for (int band = 0; band < 2; ++band)
                sheet.Draw(all[i](16).Zoomed(zoom), int(i % cols) * cell + 4,
                           (band * rows + int(i / cols)) * cell + 4);
        return WritePng(file, sheet) ? 0 : 1;
    }
    const int cell = 40, cols = 14;
    const int rows = int((all.size() + cols - 1) / cols);
    Canvas sheet(cols * cell, rows * cell * 4 + 150, float(cols * cell));
    for (int band = 0; band < 2; ++band) {
        float y0 = band * rows * cell * 2, y1 = y0 + rows * cell * 2;
        sheet.Fill(RoundRect(-1, y0, cols * cell + 1.0f, y1, 0), band ? Hex(0x2B2B2B) : Hex(0xF2F2F2));
    }
    for (size_t i = 0; i < all.size(); ++i)
        for (int band = 0; band < 2; ++band)
            for (int k = 0; k < 2; ++k) {
                int size = k ? 32 : 16;
                int x = int(i % cols) * cell + (cell - size) / 2;
                int y = band * rows * cell * 2 + (int(i / cols) * 2 + k) * cell + (cell - size) / 2;
                sheet.Draw(all[i](size), x, y);
            }
    sheet.Draw(Banner(kBannerWidth, kBannerHeight), 0, rows * cell * 4 + 4);
    sheet.Draw(Picture(126, 79, true), 430, rows * cell * 4 + 4);
    sheet.Draw(Picture(64, 43, false), 0, rows * cell * 4 + 60);
    // The movie tiles as the page shows them: 70 columns each.
    const std::vector<TileEntry> tiles = Tiles();
    for (size_t i = 0; i < tiles.size(); ++i) sheet.Draw(tiles[i].draw(), int(i) * 70, rows * cell * 4 + 108);
    return WritePng(file, sheet) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--sheet") return WriteSheet(argv[2], 1);
    if (argc == 3 && std::string(argv[1]) == "--zoom") return WriteSheet(argv[2], 5);
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: corvane-artgen OUTPUT_FOLDER | --sheet FILE.png | --zoom FILE.png\n");
        return 2;
    }
    return WriteAll(argv[1]);
}
