package android.view;

public abstract class Base {
    public Base() {}
    public abstract int measure(int width);
    public int size() { return 0; }
    protected void onDraw(android.content.Context canvas) {}
}
