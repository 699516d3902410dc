// Handles: identity, null checks, member handles, casts and reference counts.
class Node { Node@ next; int value; Node(int v) { value = v; } }
interface I {}
class A : I {} class B : I {}
void main() {
    Node@ head = null;
    for (int i = 0; i < 5; i++) { Node n(i); @n.next = head; @head = n; }
    int sum = 0;
    for (Node@ n = head; n !is null; @n = n.next) sum += n.value;
    print("sum " + sum);
    Node@ other = head;
    print("same " + (other is head) + " " + (other.next is head));
    I@ i = B();
    print("cast " + (cast<A>(i) is null) + " " + (cast<B>(i) !is null));
    Node@ missing;
    missing.value = 1;
}
