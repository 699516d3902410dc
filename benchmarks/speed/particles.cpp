/*
 * Moves 1000 shared particles through 15,000 steps of virtual calls, then prints the sum of their
 * final coordinates.
 */
#include <cstdio>
#include <memory>
#include <vector>
struct Particle {
    double x, y, vx, vy;
    Particle(double x, double y, double vx, double vy) : x(x), y(y), vx(vx), vy(vy) {}
    virtual ~Particle() = default;
    virtual void step() {
        x += vx;
        y += vy;
        // The position is not clamped: at x = 100 with vx = 1, x becomes 101 and only the velocity
        // turns.
        if (x < 0 || x > 100) vx = -vx;
        if (y < 0 || y > 100) vy = -vy;
    }
};
int main() {
    std::vector<std::shared_ptr<Particle>> all;
    for (int i = 0; i < 1000; i++)
        all.push_back(std::make_shared<Particle>(i % 100, (i * 7) % 100, (i % 5) * 0.5 - 1, (i % 3) * 0.7 - 0.7));
    for (int t = 0; t < 15000; t++)
        for (auto& p : all) p->step();
    double sum = 0;
    for (auto& p : all) sum += p->x + p->y;
    std::printf("%g\n", sum);
}
