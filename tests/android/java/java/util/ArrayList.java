package java.util;

public class ArrayList<E> {
    public ArrayList() {}
    public ArrayList(int capacity) {}
    public int size() { return 0; }
    public boolean add(E element) { return true; }
    public static ArrayList<String> of(String[] items) { return null; }
}
