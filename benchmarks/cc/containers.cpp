// A larger unit for the compiler benchmark: common standard headers and templates.
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

// Fills a mixer with a hundred generated sounds and prints how many names it holds, their summed
// volume and the number of name groups. Each sound is counted under its name's prefix first, then
// its ownership passes to the mixer's map, which the printed totals are read from.
struct Sound {
    std::string name;
    double volume = 1.0;
    std::vector<float> samples;
};

class Mixer {
public:
    // The pointer must not be null. std::move is only a cast, so the key is read before the
    // assignment empties the pointer. A second sound of the same name replaces and frees the
    // first.
    void add(std::unique_ptr<Sound> sound) { sounds_[sound->name] = std::move(sound); }
    double total_volume() const {
        return std::accumulate(sounds_.begin(), sounds_.end(), 0.0,
                               [](double sum, const auto& entry) { return sum + entry.second->volume; });
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& [name, sound] : sounds_) result.push_back(name);
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    std::map<std::string, std::unique_ptr<Sound>> sounds_;
};

int main() {
    Mixer mixer;
    std::unordered_map<std::string, int> counts;
    for (int i = 0; i < 100; ++i) {
        auto sound = std::make_unique<Sound>();
        std::ostringstream name;
        name << "step" << i % 7 << "_" << i;
        sound->name = name.str();
        sound->volume = i * 0.01;
        sound->samples.assign(64, static_cast<float>(i));
        // Must run before the move below, which leaves the pointer null. For i = 9 the name is
        // "step2_9" and the key "step2", so the loop ends with seven groups.
        ++counts[sound->name.substr(0, 5)];
        mixer.add(std::move(sound));
    }
    std::cout << mixer.names().size() << " sounds, volume " << mixer.total_volume() << ", " << counts.size()
              << " groups\n";
}
