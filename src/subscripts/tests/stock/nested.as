// Nested executions: on the active context and on contexts of their own.
int counter = 0;
void step() { counter++; print("step " + counter); }
void broken() { int a = 0; a = 1 / a; }
void recurse() { if (counter < 3) { counter++; nested_state("void recurse()"); } }
void main() {
    nested_state("void step()");
    nested_context("void step()");
    nested_state("void broken()");
    nested_context("void broken()");
    counter = 0;
    recurse();
    print("counter " + counter);
}
