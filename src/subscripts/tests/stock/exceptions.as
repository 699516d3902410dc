// Exceptions: try/catch, rethrow from nested calls, engine exceptions.
int divide(int a, int b) { return a / b; }
void fail(int depth) { if (depth == 0) throw("deep failure"); fail(depth - 1); }
void main() {
    try { divide(1, 0); } catch { print("caught: " + getExceptionInfo()); }
    try { fail(3); } catch { print("caught: " + getExceptionInfo()); }
    try { array<int> a(2); a[5] = 1; } catch { print("caught: " + getExceptionInfo()); }
    try { try { throw("inner"); } catch { print("inner caught"); throw("outer"); } }
    catch { print("caught: " + getExceptionInfo()); }
    fail(2);
}
